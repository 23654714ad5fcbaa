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
//   kova-list --format json DATABASE the table list as one JSON document: each table with its
//                                    name, its number of records or null and the reason, and its
//                                    warnings; then the listing's warnings
//
// The options come in any order among the operands; `--` ends them, so that a database named like
// an option is named after it (app/command_line.h).
//
// DATABASE is a path as a user gives it: a Windows path under a mapped drive, or a native path.
// It only reads the database; it never touches the usage counter file or any other file.
//
// Exit status as every program's (app/command_line.h): 0 when done, 1 when the database, table or
// record cannot be read (the reason on standard error), 2 for a wrong command line, 3 for a fault
// of this program itself. With --salvage: 0 when nothing was lost, 4 when records were read but
// something was lost, 1 when nothing could be read (or the file cannot be opened at all).
//
// Names and values come from the file, and the file may be crafted: every text from the file is
// written through terminalSafe (app/terminal_text.h), or as a JSON string, which escapes every
// control character. A table list entry is always one line; the
// field text box keeps its CR LF between fields, and a CR or LF inside a value is escaped like any
// other control character.

#include "app/command_line.h"
#include "app/salvage_report.h"
#include "app/terminal_text.h"
#include "export/json_lines_writer.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/password_store.h"
#include "platform/dao/salvage_database.h"
#include "platform/dao/workspace.h"
#include "platform/failure/failure.h"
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
#include <variant>
#include <vector>

namespace {

using namespace kova;
using app::terminalSafe;

constexpr app::ProgramText kProgram{
    "kova-list",
    "usage: kova-list [--format text|json] [--password-stdin] DATABASE\n"
    "       kova-list [--password-stdin] DATABASE TABLE RECNO\n"
    "       kova-list --salvage [--password-stdin] DATABASE\n",
    "Lists the tables of the Access database DATABASE with their numbers of records, one a line,\n"
    "as the table list shows them; or writes the fields of record RECNO (from 1) of table TABLE as\n"
    "the record viewer shows them. Reads the database only.\n"
    "\n"
    "  --format FORMAT    the table list as text (the default) or as one JSON document (json):\n"
    "                     {\"tables\": [{\"name\", \"records\" (null when they cannot be counted),\n"
    "                     \"reason\" (why not, or null), \"warnings\"}], \"warnings\"}\n"
    "  --salvage          list the records that can still be read from a damaged database, and\n"
    "                     what was lost on standard error; exit status 0 when nothing was lost,\n"
    "                     4 when something was lost but records were read, 1 when nothing could be\n"
    "                     read\n"
    "  --password-stdin   the database password from the first line of standard input\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --                 end the options: a DATABASE whose name starts with -- comes after it\n",
};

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

// The table list as one JSON document, each table written as soon as it is counted. Raises
// DaoError when the database does not open.
void listTablesAsJson(const std::string& path)
{
    dao::DataControl data;
    const std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(path);
    const auto strings = [](const std::vector<std::string>& texts) {
        std::string out = "[";
        for (const std::string& text : texts) {
            if (out.size() > 1)
                out += ',';
            exporting::appendJsonString(out, text);
        }
        return out + ']';
    };
    std::cout << "{\"tables\":[";
    bool first = true;
    const auto write = [&](tables::ListedTable&& table) {
        std::string line = first ? "\n{\"name\":" : ",\n{\"name\":";
        first = false;
        exporting::appendJsonString(line, table.name);
        line += ",\"records\":" + (table.count ? std::to_string(*table.count) : "null");
        line += ",\"reason\":";
        if (table.count)
            line += "null";
        else
            exporting::appendJsonString(line, table.countError);
        line += ",\"warnings\":" + strings(table.warnings) + '}';
        std::cout << line;
    };
    const std::vector<std::string> warnings = tables::listTables(database, path, data, write);
    std::cout << (first ? "" : "\n") << "],\"warnings\":" << strings(warnings) << "}\n";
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
    const std::variant<app::CommandLine, int> read =
        app::readCommandLine(argc, argv, kProgram, {"--password-stdin", "--salvage"}, {"--format"});
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const app::CommandLine& line = std::get<app::CommandLine>(read);
    bool passwordStdin = false;
    bool salvage = false;
    bool json = false;
    for (const auto& [name, value] : line.options) {
        if (name == "--password-stdin")
            passwordStdin = true;
        else if (name == "--salvage")
            salvage = true;
        else if (value == "json" || value == "text")
            json = value == "json";
        else
            return app::usageError(kProgram, "unknown format '" + terminalSafe(value) + "': text or json");
    }
    const std::vector<std::string>& operands = line.operands;
    if (salvage && operands.size() != 1)
        return app::operandError(kProgram, operands, {"DATABASE"});
    if (operands.size() != 1 && operands.size() != 3)
        return app::operandError(kProgram, operands, {"DATABASE", "TABLE", "RECNO"});
    if (json && (salvage || operands.size() != 1))
        return app::usageError(kProgram, "--format json is for the table list of a database only");
    std::optional<double> recordNumber;
    if (operands.size() == 3) {
        recordNumber = parseRecordNumber(operands[2]);
        if (!recordNumber)
            return app::usageError(kProgram, "'" + terminalSafe(operands[2]) + "' is not a record number");
    }
    try {
        if (passwordStdin)
            dao::rememberPasswordLine(std::cin, operands[0]);
        if (salvage) {
            const int status = listSalvaged(operands[0]);
            return app::outputWritten(kProgram) ? status : app::kFailed;
        }
        if (operands.size() == 1 && json) {
            listTablesAsJson(operands[0]);
        } else if (operands.size() == 1) {
            listTables(operands[0]);
        } else {
            showRecord(operands[0], operands[1], *recordNumber);
        }
    } catch (const Failure& e) {
        errorLine(terminalSafe(e.what()));
        return app::kFailed;
    } catch (const std::exception& e) {
        // Not a failure of the database but a fault of this program: said as such.
        errorLine("internal error: " + terminalSafe(e.what()));
        return app::kFault;
    }
    return app::outputWritten(kProgram) ? app::kSuccess : app::kFailed;
}
