#pragma once
// One connection to a PostgreSQL server through libpq. Statements take their values as bound
// parameters, never pasted into the SQL text, and names go into SQL only through
// quoteIdentifier. Every failure raises PostgresError with the server's message; the password
// of a connection string never appears in one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

namespace kova::convert {

// A parameter or a value read back: text in PostgreSQL's text form, or no value (SQL NULL).
using PgValue = std::optional<std::string>;
using PgRow = std::vector<PgValue>;

class PgConnection {
public:
    // Connects with a libpq connection string ("host=/run/postgresql dbname=x" or
    // "postgresql:///x?host=/run/postgresql"); the password, when needed, is `password` when
    // given, else it comes from the string, ~/.pgpass or PGPASSWORD as libpq reads them. The
    // session's client encoding is UTF-8.
    explicit PgConnection(const std::string& connectionString, const char* password = nullptr);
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

    // The connection for the COPY stream and the transaction beside it in this folder.
    pg_conn* native() const { return connection_; }

private:
    pg_conn* connection_ = nullptr;
};

// True when the libpq connection string names a password: password=... in its keyword form, or
// the user:password@ of a URI (or, not read by libpq, a string that mentions a password).
bool holdsPassword(const std::string& connectionString);

// The server's message for the last failure on `connection`, on one line.
std::string lastServerMessage(pg_conn* connection);

} // namespace kova::convert
