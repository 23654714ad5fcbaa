/*
 * Wraps libpq calls so that their failures surface as PostgresError with a message on one line.
 * The constructor parses the connection string before it connects, which tells a malformed string
 * apart from a server that refuses or cannot be reached. Afterwards execute and query pass a
 * result they do not accept at once to check, which lets the expected status through or builds the
 * error from the result's fields, and from the connection's last message when those say nothing.
 * Strings that libpq allocates are copied into std::string and released with PQfreemem.
 */
#include "convert/pg_connection.h"

#include "convert/postgres_error.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace kova::convert {

namespace {

// `text` on one line: libpq's messages end in a newline and put a hint on a tab-indented line.
std::string oneLine(std::string_view text)
{
    std::string line;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A run of white space becomes one space, and none is written at the start, so "ERROR:
            // x\n\tHINT" becomes "ERROR: x HINT".
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// Deliberately coarse: it looks for the word in any case, anywhere in the text, for strings that
// libpq could not split into options.
bool mentionsPassword(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("password") != std::string::npos;
}

std::string orDefault(const char* value)
{
    // libpq may give null or an empty text for a part that was not set, and building a std::string
    // from null is undefined.
    return value != nullptr && *value != '\0' ? std::string(value) : std::string("(default)");
}

// Where the connection went, for its failure: the database, the user, the host and the port,
// never the password.
std::string target(pg_conn* connection)
{
    return "the PostgreSQL database \"" + orDefault(PQdb(connection)) + "\" as user \"" + orDefault(PQuser(connection)) +
           "\" on \"" + orDefault(PQhost(connection)) + "\" port " + orDefault(PQport(connection));
}

// The statement for a message: the SQL holds names and placeholders, never values.
std::string statementText(const std::string& sql)
{
    std::string text = oneLine(sql);
    if (text.size() > 200)
        text = text.substr(0, 200) + "...";
    return text;
}

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Raises the server's failure for `result` unless it has `expected` status.
void check(pg_conn* connection, const PGresult* result, ExecStatusType expected, const std::string& sql)
{
    // A null result means that libpq could not make one, for example when memory ran out or the
    // statement could not be sent; the reason is then in the connection.
    if (result != nullptr && PQresultStatus(result) == expected)
        return;
    std::string message;
    std::string sqlState;
    if (result != nullptr) {
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            message = primary;
        if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
            message += std::string(". ") + detail;
        if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
            sqlState = state;
        // A status that is no error carries no message fields. A COPY ... FROM STDIN given to
        // execute, for example, is reported as "unexpected result PGRES_COPY_IN".
        if (message.empty() && PQresultStatus(result) != PGRES_FATAL_ERROR)
            message = std::string("unexpected result ") + PQresStatus(PQresultStatus(result));
    }
    if (message.empty())
        message = lastServerMessage(connection);
    throw PostgresError("PostgreSQL could not run \"" + statementText(sql) + "\": " + oneLine(message), sqlState);
}

} // namespace

std::string lastServerMessage(pg_conn* connection)
{
    // libpq replaces this text with the next operation on the connection, so it has to be read
    // before anything else is run or the connection is closed.
    return oneLine(PQerrorMessage(connection));
}

bool holdsPassword(const std::string& connectionString)
{
    PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), nullptr);
    if (options == nullptr)
        return mentionsPassword(connectionString);
    bool holds = false;
    // The array ends at an entry with a null keyword. It lists every option libpq knows, with a
    // null value for those the string does not set, so a password from PGPASSWORD or ~/.pgpass
    // does not count here.
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option)
        holds = holds || (std::string_view(option->keyword) == "password" && option->val != nullptr && *option->val != '\0');
    PQconninfoFree(options);
    return holds;
}

PgConnection::PgConnection(const std::string& connectionString, const char* password)
{
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), &parseError);
    if (options == nullptr) {
        // libpq's words about a malformed string may quote a piece of it, the password included.
        std::string message = "The PostgreSQL connection string is not valid";
        if (parseError != nullptr && !mentionsPassword(connectionString))
            message += ": " + oneLine(parseError);
        PQfreemem(parseError);
        throw PostgresError(message);
    }
    PQconninfoFree(options);

    // The string is read as the first parameter, and what follows it overrides what it says.
    const char* keywords[] = {"dbname", "client_encoding", "fallback_application_name", password ? "password" : nullptr, nullptr};
    // Matched to the keywords by position. Without a password the keyword list ends at its fourth
    // entry, so the null value beside it is not read and libpq looks for a password itself.
    const char* values[] = {connectionString.c_str(), "UTF8", "kova", password, nullptr};
    // The last argument, 1, lets dbname hold a whole connection string instead of a plain database
    // name.
    connection_ = PQconnectdbParams(keywords, values, 1);
    if (connection_ == nullptr)
        throw PostgresError("Cannot connect to PostgreSQL: out of memory");
    if (PQstatus(connection_) != CONNECTION_OK) {
        // The message is built before PQfinish, which frees the connection that its parts are read
        // from. A failed connection still has to be finished here, since the destructor does not
        // run when the constructor throws.
        std::string message = "Cannot connect to " + target(connection_) + ": " + lastServerMessage(connection_);
        PQfinish(connection_);
        connection_ = nullptr;
        throw PostgresError(message);
    }
    // The server's notices ("... does not exist, skipping") are not failures and not for the
    // person's terminal.
    PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection()
{
    PQfinish(connection_);
}

std::string PgConnection::quoteIdentifier(std::string_view name) const
{
    char* quoted = PQescapeIdentifier(connection_, name.data(), name.size());
    if (quoted == nullptr)
        throw PostgresError("PostgreSQL cannot quote the name \"" + std::string(name) + "\": " + lastServerMessage(connection_));
    std::string result(quoted);
    PQfreemem(quoted);
    return result;
}

std::string PgConnection::quoteLiteral(std::string_view text) const
{
    // libpq stops at a NUL, which would leave the literal cut short.
    if (text.find('\0') != std::string_view::npos)
        throw PostgresError("A text holds a NUL character, which PostgreSQL text cannot hold");
    char* quoted = PQescapeLiteral(connection_, text.data(), text.size());
    if (quoted == nullptr)
        throw PostgresError("PostgreSQL cannot quote a text: " + lastServerMessage(connection_));
    std::string result(quoted);
    PQfreemem(quoted);
    return result;
}

void PgConnection::execute(const std::string& sql)
{
    Result result(PQexec(connection_, sql.c_str()));
    // A statement that returns rows is accepted too and its rows are dropped. Of several
    // statements in one string, libpq gives the last result, or that of the one that failed, where
    // the rest are not run.
    if (result && PQresultStatus(result.get()) == PGRES_TUPLES_OK)
        return;
    check(connection_, result.get(), PGRES_COMMAND_OK, sql);
}

std::vector<PgRow> PgConnection::query(const std::string& sql, const std::vector<PgValue>& parameters)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(parameters.size());
    lengths.reserve(parameters.size());
    for (const PgValue& parameter : parameters) {
        // Parameters go as C strings: a NUL would cut the value short instead of failing.
        if (parameter && parameter->find('\0') != std::string::npos)
            throw PostgresError("PostgreSQL could not run \"" + statementText(sql) +
                                "\": a value holds a NUL character, which PostgreSQL text cannot hold");
        // The pointers lead into the caller's strings, which stay alive during the call; a null
        // pointer is sent as SQL NULL, while an empty string stays an empty text.
        values.push_back(parameter ? parameter->c_str() : nullptr);
        lengths.push_back(parameter ? static_cast<int>(parameter->size()) : 0);
    }
    // The null types let the server infer each parameter's type from the statement, the null
    // formats send them as text, and the final 0 asks for text results.
    Result result(PQexecParams(connection_, sql.c_str(), static_cast<int>(parameters.size()), nullptr, values.data(),
                               lengths.data(), nullptr, 0));
    // A statement that returns no row set, such as an INSERT without RETURNING, succeeds with this
    // status; a SELECT that finds nothing goes on below and gives an empty vector as well.
    if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK)
        return {};
    check(connection_, result.get(), PGRES_TUPLES_OK, sql);

    std::vector<PgRow> rows(static_cast<std::size_t>(PQntuples(result.get())));
    const int columns = PQnfields(result.get());
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        PgRow& values = rows[static_cast<std::size_t>(row)];
        values.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            // PQgetvalue gives an empty string for NULL as well, so NULL has to be asked for
            // separately to keep it apart from an empty text.
            if (PQgetisnull(result.get(), row, column))
                values.emplace_back();
            else
                values.emplace_back(std::string(PQgetvalue(result.get(), row, column),
                                                static_cast<std::size_t>(PQgetlength(result.get(), row, column))));
        }
    }
    return rows;
}

} // namespace kova::convert
