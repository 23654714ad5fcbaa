#include "convert/pg_copy.h"

#include "convert/pg_connection.h"
#include "convert/postgres_error.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kova::convert {

namespace {

void appendBigEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Reads the results that end a COPY and raises the server's failure, if any.
long long copyResult(pg_conn* connection, const std::string& statement)
{
    long long rows = 0;
    std::string failure;
    std::string sqlState;
    while (PGresult* result = PQgetResult(connection)) {
        if (PQresultStatus(result) == PGRES_COMMAND_OK) {
            rows = std::atoll(PQcmdTuples(result));
        } else if (failure.empty()) {
            const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
            const char* context = PQresultErrorField(result, PG_DIAG_CONTEXT);
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            failure = primary != nullptr ? primary : lastServerMessage(connection);
            if (context != nullptr)
                failure += std::string(" (") + context + ")";
            sqlState = state != nullptr ? state : "";
        }
        PQclear(result);
    }
    if (!failure.empty())
        throw PostgresError("PostgreSQL refused the data of \"" + statement + "\": " + failure, sqlState);
    return rows;
}

} // namespace

PgCopy::PgCopy(PgConnection& connection, const std::string& copyStatement)
    : connection_(connection), statement_(copyStatement)
{
    PGresult* result = PQexec(connection_.native(), copyStatement.c_str());
    if (result != nullptr && PQresultStatus(result) == PGRES_COPY_IN) {
        PQclear(result);
        return;
    }
    open_ = false;
    std::string message = lastServerMessage(connection_.native());
    std::string sqlState;
    if (result != nullptr) {
        if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
            sqlState = state;
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            message = primary;
    }
    PQclear(result);
    throw PostgresError("PostgreSQL could not start \"" + statement_ + "\": " + message, sqlState);
}

PgCopy::~PgCopy()
{
    if (!open_)
        return;
    PQputCopyEnd(connection_.native(), "the copy was abandoned");
    while (PGresult* result = PQgetResult(connection_.native()))
        PQclear(result);
}

void PgCopy::write(std::string_view data)
{
    while (!data.empty()) {
        const std::size_t piece = std::min<std::size_t>(data.size(), std::numeric_limits<int>::max());
        if (PQputCopyData(connection_.native(), data.data(), static_cast<int>(piece)) != 1)
            throw PostgresError("PostgreSQL connection failed while sending \"" + statement_ +
                                "\": " + lastServerMessage(connection_.native()));
        data.remove_prefix(piece);
    }
}

long long PgCopy::finish()
{
    open_ = false;
    if (PQputCopyEnd(connection_.native(), nullptr) != 1)
        throw PostgresError("PostgreSQL connection failed while ending \"" + statement_ +
                            "\": " + lastServerMessage(connection_.native()));
    return copyResult(connection_.native(), statement_);
}

void appendCopyTextRow(std::string& out, std::span<const CopyField> fields)
{
    bool first = true;
    for (const CopyField& field : fields) {
        if (!first)
            out += '\t';
        first = false;
        if (!field) {
            out += "\\N";
            continue;
        }
        for (char c : *field) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': throw PostgresError("A text value holds a NUL character, which PostgreSQL text cannot hold");
            default: out += c;
            }
        }
    }
    out += '\n';
}

void appendCopyBinaryHeader(std::string& out)
{
    out.append("PGCOPY\n\377\r\n\0", 11);
    appendBigEndian(out, 0, 4); // flags: no OIDs
    appendBigEndian(out, 0, 4); // no header extension
}

void appendCopyBinaryRow(std::string& out, std::span<const CopyField> fields)
{
    if (fields.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
        throw PostgresError("A row of " + std::to_string(fields.size()) + " fields is more than COPY can take");
    appendBigEndian(out, static_cast<std::uint32_t>(fields.size()), 2);
    for (const CopyField& field : fields) {
        if (!field) {
            appendBigEndian(out, 0xFFFFFFFFu, 4);
            continue;
        }
        if (field->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw PostgresError("A value of " + std::to_string(field->size()) + " bytes is more than COPY can take");
        appendBigEndian(out, static_cast<std::uint32_t>(field->size()), 4);
        out.append(*field);
    }
}

void appendCopyBinaryTrailer(std::string& out)
{
    appendBigEndian(out, 0xFFFFu, 2);
}

} // namespace kova::convert
