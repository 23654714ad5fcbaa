#pragma once
// One connection to a PostgreSQL server through libpq. Statements take their values as bound
// parameters, never pasted into the SQL text, and names go into SQL only through
// quoteIdentifier. Every failure raises PostgresError with the server's message; the password
// of a connection string never appears in one.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

namespace kova::convert {

// A parameter or a value read back: text in PostgreSQL's text form, or no value (SQL NULL).
using PgValue = std::optional<std::string>;
using PgRow = std::vector<PgValue>;
// A row handed on as it arrives: each value's text, pointing into the row's own memory, or none.
using PgRowView = std::span<const std::optional<std::string_view>>;

class PgConnection {
public:
    // Connects with a libpq connection string ("host=/run/postgresql dbname=x" or
    // "postgresql:///x?host=/run/postgresql"); the password, when needed, comes from the string,
    // ~/.pgpass or PGPASSWORD as libpq reads them. The session's client encoding is UTF-8.
    explicit PgConnection(const std::string& connectionString);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // `name` as an SQL identifier, in double quotes with its quotes doubled, whatever it holds.
    std::string quoteIdentifier(std::string_view name) const;
    // `text` as an SQL string literal, quoted by libpq for this connection. A NUL character, which
    // PostgreSQL text cannot hold, raises PostgresError.
    std::string quoteLiteral(std::string_view text) const;

    // Runs one or more statements without parameters (CREATE, BEGIN ...).
    void execute(const std::string& sql);
    // Runs one statement with $1, $2 ... bound to `parameters`, and gives the rows it returned.
    std::vector<PgRow> query(const std::string& sql, const std::vector<PgValue>& parameters = {});
    // Runs one statement without parameters and hands its rows to `take` one at a time, as the
    // server sends them, so that a result of any size takes the memory of one row. When `take`
    // raises, the statement is cancelled on the server and the exception passes on.
    void forEachRow(const std::string& sql, const std::function<void(PgRowView row)>& take);

    // The connection for the COPY stream and the transaction beside it in this folder.
    pg_conn* native() const { return connection_; }

private:
    pg_conn* connection_ = nullptr;
};

// The server's message for the last failure on `connection`, on one line.
std::string lastServerMessage(pg_conn* connection);

} // namespace kova::convert
