#pragma once
// Rows streamed into a table with COPY ... FROM STDIN, and the two forms of COPY data: the text
// form, where every value is escaped so that no tab, newline or backslash in it ends its field or
// row, and the binary form's framing around values already in PostgreSQL's binary forms.

#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// Appends one row in COPY's text form (tab between fields, newline at the end, \N for no
// value). A text value cannot hold a NUL character: one raises PostgresError.
void appendCopyTextRow(std::string& out, std::span<const CopyField> fields);

// The binary form: the header once, the rows, the trailer once. Each field's bytes are its value
// in PostgreSQL's binary form for the column's type (text as UTF-8, int4 as 4 bytes big-endian...).
void appendCopyBinaryHeader(std::string& out);
void appendCopyBinaryRow(std::string& out, std::span<const CopyField> fields);
void appendCopyBinaryTrailer(std::string& out);

} // namespace kova::convert
