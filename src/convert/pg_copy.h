#pragma once
// Rows streamed into a table with COPY ... FROM STDIN and out of a query with COPY ... TO STDOUT,
// and the two forms of COPY data: the text form, where every value is escaped so that no tab,
// newline or backslash in it ends its field or row, and the binary form's framing around values
// already in PostgreSQL's binary forms.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kova::convert {

class PgConnection;

// One field of a row: its bytes, or no value (SQL NULL).
using CopyField = std::optional<std::string_view>;

class PgCopy {
public:
    // Starts `copyStatement` ("COPY t (a, b) FROM STDIN", with "(FORMAT binary)" for the binary
    // form); until finish() the connection takes nothing else.
    PgCopy(PgConnection& connection, const std::string& copyStatement);
    // Without finish(), ends the COPY as failed, so that the table takes none of its rows.
    ~PgCopy();
    PgCopy(const PgCopy&) = delete;
    PgCopy& operator=(const PgCopy&) = delete;

    // Sends COPY data; any split into pieces will do, libpq buffers it.
    void write(std::string_view data);
    // Ends the data and gives the rows the server took; a row it refused raises PostgresError.
    long long finish();

private:
    PgConnection& connection_;
    std::string statement_;
    bool open_ = true;
};

// Runs `select` as "COPY (select) TO STDOUT" and hands its rows to `take` one at a time, each
// value's text (unescaped) or none for SQL NULL, pointing into memory that lives until `take`
// returns; a result of any size takes the memory of one row. When `take` raises, the statement is
// cancelled on the server and the exception passes on. Raises PostgresError when the server
// fails or sends a row that is not in COPY's text form.
using CopyRowView = std::span<const std::optional<std::string_view>>;
void copyOut(PgConnection& connection, const std::string& select, const std::function<void(CopyRowView row)>& take);

// Splits one row of COPY's text form (without its newline) into `fields`, unescaping into
// `scratch` where a value holds an escape; false when the row is not in that form.
bool splitCopyTextRow(std::string_view row, std::string& scratch, std::vector<std::optional<std::string_view>>& fields);

// Appends one row in COPY's text form (tab between fields, newline at the end, \N for no
// value). A text value cannot hold a NUL character: one raises PostgresError.
void appendCopyTextRow(std::string& out, std::span<const CopyField> fields);

// The binary form: the header once, the rows, the trailer once. Each field's bytes are its value
// in PostgreSQL's binary form for the column's type (text as UTF-8, int4 as 4 bytes big-endian...).
void appendCopyBinaryHeader(std::string& out);
void appendCopyBinaryRow(std::string& out, std::span<const CopyField> fields);
void appendCopyBinaryTrailer(std::string& out);

} // namespace kova::convert
