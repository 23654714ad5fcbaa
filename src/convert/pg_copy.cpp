/*
 * Moves rows in and out of PostgreSQL with COPY on a borrowed connection. For loading, a PgCopy
 * starts the statement, takes bytes through write, and learns in finish whether the server
 * accepted them; the append functions build those bytes in COPY's text or binary form. For
 * reading, copyOut runs a SELECT as a COPY, and splitCopyTextRow undoes the text escapes of each
 * row before a callback sees it. While a COPY is under way the connection can run no other
 * statement, so each way out, failures included, reads the pending results to their end.
 */
#include "convert/pg_copy.h"

#include "convert/pg_connection.h"
#include "convert/postgres_error.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace kova::convert {

namespace {

// Writes the low `bytes` bytes of `value`, highest first, as binary COPY expects. 258 in 2 bytes:
// shift 8 gives 1, shift 0 gives 2.
void appendBigEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Reads the results that end a COPY and raises the server's failure, if any, after `failed`.
long long copyResult(pg_conn* connection, const std::string& failed)
{
    long long rows = 0;
    std::string failure;
    std::string sqlState;
    // The loop runs until libpq has no more results, even after a failure, because the connection
    // accepts a new statement only then. That is why the throw waits until after it.
    while (PGresult* result = PQgetResult(connection)) {
        if (PQresultStatus(result) == PGRES_COMMAND_OK) {
            rows = std::atoll(PQcmdTuples(result));
        } else if (failure.empty()) {
            const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
            const char* context = PQresultErrorField(result, PG_DIAG_CONTEXT);
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            // The first failure is the one reported. Its texts belong to `result`, so they are
            // copied into strings before PQclear frees them.
            failure = primary != nullptr ? primary : lastServerMessage(connection);
            if (context != nullptr)
                failure += std::string(" (") + context + ")";
            sqlState = state != nullptr ? state : "";
        }
        PQclear(result);
    }
    if (!failure.empty())
        throw PostgresError(failed + ": " + failure, sqlState);
    return rows;
}

// Runs `statement`, which starts a COPY, and raises the server's failure after `failed` unless
// the COPY is under way in the direction `expected`.
void startCopy(pg_conn* connection, const std::string& statement, ExecStatusType expected, const char* failed)
{
    // PQexec returns as soon as the server enters COPY mode, with a status that tells the
    // direction; the data is still to come.
    PGresult* result = PQexec(connection, statement.c_str());
    if (result != nullptr && PQresultStatus(result) == expected) {
        PQclear(result);
        return;
    }
    // The connection's message is the fallback for when there is no result or it has no primary
    // message.
    std::string message = lastServerMessage(connection);
    std::string sqlState;
    if (result != nullptr) {
        if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
            sqlState = state;
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            message = primary;
    }
    PQclear(result);
    throw PostgresError(std::string(failed) + " \"" + statement + "\": " + message, sqlState);
}

} // namespace

// `connection` must outlive this object and stays in COPY mode until finish or the destructor ends
// it. If the start fails, the constructor throws and the destructor does not run.
PgCopy::PgCopy(PgConnection& connection, const std::string& copyStatement)
    : connection_(connection), statement_(copyStatement)
{
    startCopy(connection_.native(), copyStatement, PGRES_COPY_IN, "PostgreSQL could not start");
}

// Reached with `open_` still set when finish was not called, for instance after write threw.
// Ending with an error text makes the server fail the COPY, so none of its rows are kept. The
// results are dropped unread, since a destructor must not throw.
PgCopy::~PgCopy()
{
    if (!open_)
        return;
    PQputCopyEnd(connection_.native(), "the copy was abandoned");
    while (PGresult* result = PQgetResult(connection_.native()))
        PQclear(result);
}

// Pieces may break anywhere, even inside a row, as the server joins the stream. libpq takes the
// length as an int, hence the cap on each piece.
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
    // Cleared before anything can throw, so that the destructor does not end the same COPY twice.
    open_ = false;
    if (PQputCopyEnd(connection_.native(), nullptr) != 1)
        throw PostgresError("PostgreSQL connection failed while ending \"" + statement_ +
                            "\": " + lastServerMessage(connection_.native()));
    // Bad data may come to light only here: write hands bytes to libpq without waiting for the
    // server's verdict.
    return copyResult(connection_.native(), "PostgreSQL refused the data of \"" + statement_ + '"');
}

// `take` gets views into the row's buffer and into `scratch`, both reused or freed for the next
// row, so it must copy what it keeps. An exception from `take` stops the COPY and reaches the
// caller.
void copyOut(PgConnection& connection, const std::string& select, const std::function<void(CopyRowView row)>& take)
{
    pg_conn* native = connection.native();
    const std::string statement = "COPY (" + select + ") TO STDOUT";
    startCopy(native, statement, PGRES_COPY_OUT, "PostgreSQL could not run");

    struct BufferFree {
        void operator()(char* buffer) const { PQfreemem(buffer); }
    };
    std::string scratch;
    std::vector<std::optional<std::string_view>> fields;
    try {
        for (;;) {
            char* data = nullptr;
            // Each call gives one whole row, newline included.
            const int size = PQgetCopyData(native, &data, 0);
            const std::unique_ptr<char, BufferFree> row(data);
            // -1 means that the rows have ended, not that the COPY succeeded; copyResult after the
            // loop finds that out.
            if (size == -1)
                break;
            if (size < 0)
                throw PostgresError("PostgreSQL connection failed while reading \"" + statement + "\": " + lastServerMessage(native));
            std::string_view line(data, static_cast<std::size_t>(size));
            if (!line.empty() && line.back() == '\n')
                line.remove_suffix(1);
            if (!splitCopyTextRow(line, scratch, fields))
                throw PostgresError("PostgreSQL sent a row of \"" + statement + "\" that is not in COPY's text form");
            take(fields);
        }
    } catch (...) {
        // The rest of the rows are not wanted: the server stops sending them, and what it sent
        // already is read and dropped, so that the connection takes the next statement.
        if (PGcancel* cancel = PQgetCancel(native)) {
            char message[256];
            // The outcome is ignored: if the cancel comes too late, the loops below just read more
            // rows before they end.
            PQcancel(cancel, message, sizeof message);
            PQfreeCancel(cancel);
        }
        char* data = nullptr;
        while (PQgetCopyData(native, &data, 0) >= 0)
            PQfreemem(std::exchange(data, nullptr));
        while (PGresult* result = PQgetResult(native))
            PQclear(result);
        throw;
    }
    copyResult(native, "PostgreSQL could not run \"" + statement + '"');
}

bool splitCopyTextRow(std::string_view row, std::string& scratch, std::vector<std::optional<std::string_view>>& fields)
{
    fields.clear();
    scratch.clear();
    // An unescaped value is never longer than its escaped text, so views into `scratch` stay valid.
    scratch.reserve(row.size());
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::size_t start = 0;
    for (;;) {
        // A raw tab can only be a separator, because a tab inside a value is sent escaped. Without
        // a further tab, find gives npos and min turns it into the row's end.
        const std::size_t end = std::min(row.find('\t', start), row.size());
        const std::string_view field = row.substr(start, end - start);
        // Compared before unescaping, so a value whose text is \N, sent as \\N, is not taken for
        // NULL.
        if (field == "\\N") {
            fields.emplace_back();
        } else if (field.find('\\') == std::string_view::npos) {
            fields.emplace_back(field);
        } else {
            const std::size_t begin = scratch.size();
            for (std::size_t i = 0; i < field.size(); ++i) {
                if (field[i] != '\\') {
                    scratch += field[i];
                    continue;
                }
                // A backslash with nothing after it makes the row malformed.
                if (++i == field.size())
                    return false;
                const char c = field[i];
                switch (c) {
                case 'b': scratch += '\b'; break;
                case 'f': scratch += '\f'; break;
                case 'n': scratch += '\n'; break;
                case 'r': scratch += '\r'; break;
                case 't': scratch += '\t'; break;
                case 'v': scratch += '\v'; break;
                case 'x':
                    // One or two hex digits: \x41 gives 4 * 16 + 1 = 65, the letter A. Without a
                    // digit, the x stands for itself.
                    if (i + 1 < field.size() && hexValue(field[i + 1]) >= 0) {
                        int value = hexValue(field[++i]);
                        if (i + 1 < field.size() && hexValue(field[i + 1]) >= 0)
                            value = value * 16 + hexValue(field[++i]);
                        scratch += static_cast<char>(value);
                    } else {
                        scratch += 'x';
                    }
                    break;
                default:
                    if (octal(c)) {
                        int value = c - '0';
                        // Up to three octal digits: \101 goes 1, 8, 65. Three digits can reach
                        // 511, so the mask keeps the low byte.
                        for (int digits = 1; digits < 3 && i + 1 < field.size() && octal(field[i + 1]); ++digits)
                            value = value * 8 + (field[++i] - '0');
                        scratch += static_cast<char>(value & 0xFF);
                    } else {
                        scratch += c;
                    }
                }
            }
            fields.emplace_back(std::string_view(scratch).substr(begin));
        }
        // Tested after the field is stored, so a row that ends in a tab still gets its last, empty
        // field.
        if (end == row.size())
            return true;
        start = end + 1;
    }
}

// Inverse of splitCopyTextRow for one row. NULL becomes \N, while an empty string adds nothing
// between its separators, which keeps the two apart.
void appendCopyTextRow(std::string& out, std::span<const CopyField> fields)
{
    static constexpr auto kNeedsEscape = [] {
        std::array<bool, 256> needs{};
        for (unsigned char c : {'\\', '\t', '\n', '\r', '\0'})
            needs[c] = true;
        return needs;
    }();
    bool first = true;
    for (const CopyField& field : fields) {
        if (!first)
            out += '\t';
        first = false;
        if (!field) {
            out += "\\N";
            continue;
        }
        // The runs between characters that need an escape go across whole.
        std::string_view rest = *field;
        for (;;) {
            std::size_t special = 0;
            // The cast keeps bytes above 127, as in UTF-8 text, from becoming negative indexes.
            while (special < rest.size() && !kNeedsEscape[static_cast<unsigned char>(rest[special])])
                ++special;
            out.append(rest.substr(0, special));
            if (special == rest.size())
                break;
            switch (rest[special]) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: throw PostgresError("A text value holds a NUL character, which PostgreSQL text cannot hold");
            }
            rest.remove_prefix(special + 1);
        }
    }
    out += '\n';
}

void appendCopyBinaryHeader(std::string& out)
{
    // The length is given because the signature ends in a NUL, which a plain C string append would
    // leave out.
    out.append("PGCOPY\n\377\r\n\0", 11);
    appendBigEndian(out, 0, 4); // flags: no OIDs
    appendBigEndian(out, 0, 4); // no header extension
}

void appendCopyBinaryRow(std::string& out, std::span<const CopyField> fields)
{
    // The count is a signed 16-bit number. The limit also keeps it from equalling the trailer's
    // 0xFFFF.
    if (fields.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
        throw PostgresError("A row of " + std::to_string(fields.size()) + " fields is more than COPY can take");
    appendBigEndian(out, static_cast<std::uint32_t>(fields.size()), 2);
    for (const CopyField& field : fields) {
        if (!field) {
            // Length -1 marks NULL and no bytes follow; an empty value has length 0.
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
    // -1 in the place of a row's field count tells the server that no more rows come.
    appendBigEndian(out, 0xFFFFu, 2);
}

} // namespace kova::convert
