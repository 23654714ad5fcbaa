// kova-list: the table list of a database, or the field text box for one record, on standard
// output, for use without a display and in scripts.
//
//   kova-list DATABASE               the table list entries, one a line, in the table list's order
//   kova-list DATABASE TABLE RECNO   the field text box for record RECNO of TABLE, then a newline
//   kova-list --password-stdin DATABASE [TABLE RECNO]
//                                    the same for a protected database, whose password is the
//                                    first line of standard input (never an argument or a variable
//                                    of the environment, which other users and logs can see)
//
// DATABASE is a path as a user gives it: a Windows path under a mapped drive, or a native path.
// It only reads the database; it never touches the usage counter file or any other file.
//
// Exit status: 0 when done, 1 when the database, table or record cannot be read (the reason on
// standard error), 2 for wrong arguments, 3 for a fault of this program itself.
//
// Names and values come from the file, and the file may be crafted; a terminal takes some
// characters as commands (ESC starts a sequence that may retitle the window, clear it or set the
// clipboard) and a line break would forge a list entry. So every text from the file is written
// with its control characters escaped: a C0 control but TAB, and DEL, as `\xHH`; a C1 control
// (U+0080..U+009F) as `\uHHHH`; a byte that is not part of well-formed UTF-8 as `\xHH`. A table
// list entry is always one line; the field text box keeps its CR LF between fields, and a CR or LF
// inside a value is escaped like any other control character.
//
// A backslash stays as it is, so that the Windows paths that values often hold read as they are,
// except that a run of backslashes right before an `x`, a `u` or an escaped character is doubled.
// The text then reads back one way only: an odd run before `x` or `u` ends in an escape's
// backslash, and every other backslash is the file's own. Without this, a name that holds the
// four characters `\x0a` could not be told apart from one that holds a line break.

#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/password_store.h"
#include "platform/dao/workspace.h"
#include "platform/files/ansi_text.h"
#include "tables/table_listing.h"
#include "viewer/record_text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace kova;

constexpr const char* kUsage = "usage: kova-list [--password-stdin] DATABASE\n"
                               "       kova-list [--password-stdin] DATABASE TABLE RECNO\n";

void appendHex(std::string& out, std::string_view prefix, unsigned value, int digits)
{
    constexpr std::string_view kDigits = "0123456789abcdef";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

// The escape for `character` (a well-formed UTF-8 character, or one byte that is not part of
// one when `wellFormed` is false); empty when it is written as it is.
std::string escapeFor(std::string_view character, bool wellFormed)
{
    std::string escape;
    const auto lead = static_cast<unsigned char>(character[0]);
    if (!wellFormed || (lead < 0x20 && lead != '\t') || lead == 0x7F)
        appendHex(escape, "\\x", lead, 2);
    else if (lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0)
        appendHex(escape, "\\u", static_cast<unsigned char>(character[1]), 4);
    return escape;
}

// `text` with its control characters escaped and its backslashes kept apart from the escapes, as
// the comment at the top says.
std::string terminalSafe(std::string_view text)
{
    // The character at `at` and whether it is well-formed UTF-8.
    const auto characterAt = [&](std::size_t at) {
        const std::size_t length = files::wellFormedLength(text.substr(at));
        return std::pair(text.substr(at, std::max<std::size_t>(length, 1)), length > 0);
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\\') {
            const std::size_t end = std::min(text.find_first_not_of('\\', at), text.size());
            bool beforeEscape = false;
            if (end < text.size()) {
                const auto [next, wellFormed] = characterAt(end);
                beforeEscape = next == "x" || next == "u" || !escapeFor(next, wellFormed).empty();
            }
            out.append((end - at) * (beforeEscape ? 2 : 1), '\\');
            at = end;
            continue;
        }
        const auto [character, wellFormed] = characterAt(at);
        const std::string escape = escapeFor(character, wellFormed);
        out += escape.empty() ? character : std::string_view(escape);
        at += character.size();
    }
    return out;
}

// The table list entries, one a line. A table whose records cannot be opened or counted gets "?"
// as its count and a message on standard error, and the listing goes on; the listing's warnings
// follow on standard error. Raises DaoError when the database does not open.
void listTables(const std::string& path)
{
    dao::DataControl data;
    const tables::TableListing listing = tables::listTables(path, data);
    for (const tables::ListedTable& table : listing.tables) {
        std::cout << terminalSafe(table.entry) << '\n';
        if (!table.countError.empty())
            std::cerr << "kova-list: table '" << terminalSafe(table.name) << "': " << terminalSafe(table.countError) << '\n';
        for (const std::string& warning : table.warnings)
            std::cerr << "kova-list: " << warning << '\n';
    }
    for (const std::string& warning : listing.warnings)
        std::cerr << "kova-list: " << warning << '\n';
}

// The field text box for record `recordNumber` of `tableName`: field names from the table
// definition, values through the data control, as the viewer shows them.
void showRecord(const std::string& path, const std::string& tableName, double recordNumber)
{
    std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(path);
    const std::vector<dao::FieldDef> fields = database->tableDef(tableName).fields();
    dao::DataControl data;
    data.databaseName = path;
    data.recordSource = tableName;
    data.refresh();
    const viewer::RecordText record = viewer::recordText(fields, data, recordNumber);
    for (std::size_t i = 0; i < record.lines.size(); ++i)
        std::cout << (i > 0 ? "\r\n" : "") << terminalSafe(record.lines[i]);
    std::cout << '\n';
}

// The record number as the record number box holds it: a floating-point number, nothing else.
std::optional<double> parseRecordNumber(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    // Dates in the field text box follow the user's locale.
    std::setlocale(LC_ALL, "");
    const bool passwordStdin = argc > 1 && std::string_view(argv[1]) == "--password-stdin";
    char** args = argv + (passwordStdin ? 1 : 0);
    const int count = argc - (passwordStdin ? 1 : 0);
    if (count != 2 && count != 4) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        if (passwordStdin)
            dao::rememberPasswordLine(std::cin, args[1]);
        if (count == 2) {
            listTables(args[1]);
        } else {
            const std::optional<double> recordNumber = parseRecordNumber(args[3]);
            if (!recordNumber) {
                std::cerr << "kova-list: '" << terminalSafe(args[3]) << "' is not a record number.\n";
                return 1;
            }
            showRecord(args[1], args[2], *recordNumber);
        }
    } catch (const dao::DaoError& e) {
        std::cerr << "kova-list: " << terminalSafe(e.what()) << '\n';
        return 1;
    } catch (const std::exception& e) {
        // Not a failure of the database but a fault of this program: said as such.
        std::cerr << "kova-list: internal error: " << terminalSafe(e.what()) << '\n';
        return 3;
    }
    return 0;
}
