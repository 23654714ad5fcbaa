// kova-list: the table list of a database, or the field text box for one record, on standard
// output, for use without a display and in scripts.
//
//   kova-list DATABASE               the table list entries, one a line, in the table list's order
//   kova-list DATABASE TABLE RECNO   the field text box for record RECNO of TABLE, then a newline
//   kova-list --password-stdin DATABASE [TABLE RECNO]
//                                    the same for a protected database, whose password is the
//                                    first line of standard input (never an argument or a variable
//                                    of the environment, which other users and logs can see)
//   kova-list --salvage DATABASE     the table list with the records that a salvage read finds in
//                                    a damaged database (platform/jet/salvage.h), every table read
//                                    whole, then on standard error what was lost, a line a table
//                                    and a summary
//
// The options come first, in any order; `--` ends them, so that a database named like an option
// is named after it.
//
// DATABASE is a path as a user gives it: a Windows path under a mapped drive, or a native path.
// It only reads the database; it never touches the usage counter file or any other file.
//
// Exit status: 0 when done, 1 when the database, table or record cannot be read (the reason on
// standard error), 2 for wrong arguments, 3 for a fault of this program itself. With --salvage:
// 0 when nothing was lost, 4 when records were read but something was lost, 1 when nothing could
// be read (or the file cannot be opened at all).
//
// Names and values come from the file, and the file may be crafted: every text from the file is
// written through terminalSafe (app/terminal_text.h). A table list entry is always one line; the
// field text box keeps its CR LF between fields, and a CR or LF inside a value is escaped like any
// other control character.

#include "app/salvage_report.h"
#include "app/terminal_text.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/password_store.h"
#include "platform/dao/salvage_database.h"
#include "platform/dao/workspace.h"
#include "tables/table_list_entry.h"
#include "tables/table_listing.h"
#include "viewer/record_text.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kova;
using app::terminalSafe;

constexpr const char* kUsage =
    "usage: kova-list [--password-stdin] DATABASE\n"
    "       kova-list [--password-stdin] DATABASE TABLE RECNO\n"
    "       kova-list --salvage [--password-stdin] [--] DATABASE\n"
    "  --salvage  list the records that can still be read from a damaged database, and what\n"
    "             was lost on standard error; exit status 0 when nothing was lost, 4 when\n"
    "             something was lost but records were read, 1 when nothing could be read\n"
    "  --         ends the options: a database whose name starts with -- comes after it\n";

// Writes "kova-list: `text`" and a newline to standard error in one write: standard error is
// unbuffered, and a listing of many tables would otherwise cost a system call per piece.
void errorLine(const std::string& text)
{
    const std::string line = "kova-list: " + text + '\n';
    std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// The table list entries, one a line. A table whose records cannot be opened or counted gets "?"
// as its count and a message on standard error, and the listing goes on; the listing's warnings
// follow on standard error. Raises DaoError when the database does not open.
void listTables(const std::string& path)
{
    dao::DataControl data;
    const std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(path);
    const auto write = [](tables::ListedTable&& table) {
        std::cout << terminalSafe(table.entry) << '\n';
        if (!table.countError.empty())
            errorLine("table '" + terminalSafe(table.name) + "': " + terminalSafe(table.countError));
        for (const std::string& warning : table.warnings)
            errorLine(warning);
    };
    for (const std::string& warning : tables::listTables(database, path, data, write))
        errorLine(warning);
}

// The field text box for record `recordNumber` of `tableName`: field names from the table
// definition, values through the data control bound to the same open database, as the viewer
// shows them.
void showRecord(const std::string& path, const std::string& tableName, double recordNumber)
{
    std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(path);
    const std::vector<dao::FieldDef> fields = database->tableDef(tableName).fields();
    dao::DataControl data;
    data.bind(database, path);
    data.recordSource = tableName;
    data.refreshOpen();
    const viewer::RecordText record = viewer::recordText(fields, data, recordNumber);
    for (std::size_t i = 0; i < record.lines.size(); ++i)
        std::cout << (i > 0 ? "\r\n" : "") << terminalSafe(record.lines[i]);
    std::cout << '\n';
}

// The table list entries with the records that a salvage read finds, every table read whole, then
// the account on standard error (app/salvage_report.h). Returns the exit status; raises DaoError
// when the file cannot be opened at all.
int listSalvaged(const std::string& path)
{
    dao::SalvageDatabase database(dao::databaseFile(path));
    app::SalvageReport report("kova-list");
    report.database(database, true);
    for (int i = 0; i < database.tableDefCount(); ++i) {
        dao::TableDef& table = database.tableDef(i);
        if (table.attributes() & dao::kSystemObject)
            continue;
        const jet::TableAccount found = database.readRecords(i, [](std::vector<dao::Variant>&) {});
        const bool counted = !found.definitionError && !found.linked;
        std::cout << terminalSafe(counted ? tables::tableListEntry(static_cast<std::int64_t>(found.read), table.name())
                                          : tables::uncountedTableListEntry(table.name()))
                  << '\n';
        report.table(table.name(), found, database.recovered(i));
    }
    report.orphans(database);
    std::cout.flush();
    return report.finish();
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
    bool passwordStdin = false;
    bool salvage = false;
    int first = 1; // the first operand
    for (; first < argc; ++first) {
        const std::string_view argument = argv[first];
        if (argument == "--password-stdin" && !passwordStdin) {
            passwordStdin = true;
        } else if (argument == "--salvage" && !salvage) {
            salvage = true;
        } else {
            if (argument == "--")
                ++first;
            break;
        }
    }
    char** args = argv + first - 1; // args[1] is the first operand
    const int count = argc - first + 1;
    if (salvage ? count != 2 : count != 2 && count != 4) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        if (passwordStdin)
            dao::rememberPasswordLine(std::cin, args[1]);
        if (salvage)
            return listSalvaged(args[1]);
        if (count == 2) {
            listTables(args[1]);
        } else {
            const std::optional<double> recordNumber = parseRecordNumber(args[3]);
            if (!recordNumber) {
                errorLine("'" + terminalSafe(args[3]) + "' is not a record number.");
                return 1;
            }
            showRecord(args[1], args[2], *recordNumber);
        }
    } catch (const dao::DaoError& e) {
        errorLine(terminalSafe(e.what()));
        return 1;
    } catch (const std::exception& e) {
        // Not a failure of the database but a fault of this program: said as such.
        errorLine("internal error: " + terminalSafe(e.what()));
        return 3;
    }
    return 0;
}
