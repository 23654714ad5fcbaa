// kova-export: one table of a database, whole and exact, as CSV, JSON Lines or one JSON array.
//
//   kova-export [--format csv|jsonl|json] [--limit N] [--columns NAME,...] [--output FILE]
//               [--password-stdin] [--quiet] [--salvage] DATABASE TABLE
//
// CSV by default; standard output without --output. With --output the records go into a new
// file beside FILE that replaces it only once complete, so an export that fails or is ended by a
// signal leaves no half file (platform/files/atomic_file.h); the new file keeps the mode of the
// file it replaces, and a new one is private when the database needed a password. On a terminal,
// the controls inside CSV values are escaped (app/terminal_text.h). DATABASE is a path as a user
// gives it (a Windows path under a mapped drive, or a native path). --limit takes the first N
// records, --columns the fields named, in that order (app/command_line.h, splitNameList); a name
// that no field has is a usage error that lists the table's fields. Exit status as every program's
// (app/command_line.h).
//
// While it works, a line of progress (records written, the share of the table and the pace) is
// kept on standard error when that is a terminal, the records do not go to a terminal themselves,
// and the run lasts over a second; it is erased before anything else is written there. --quiet
// leaves it out.

// With --salvage the table is read as a damaged database allows (platform/jet/salvage.h): every
// record that reads whole is written, and what was lost is said on standard error
// (app/salvage_report.h); exits with 0 when nothing was lost, 4 when records were written but
// something was lost, 1 when nothing could be read (then --output makes no file). Without it, a
// file whose damage stops the export says that --salvage exists.

#include "app/command_line.h"
#include "app/progress_line.h"
#include "app/salvage_report.h"
#include "app/terminal_text.h"
#include "export/table_export.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/password_store.h"
#include "platform/dao/salvage_database.h"
#include "platform/dao/workspace.h"
#include "platform/failure/failure.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

namespace {

using namespace kova;
using app::terminalSafe;

constexpr app::ProgramText kProgram{
    "kova-export",
    "usage: kova-export [--format csv|jsonl|json] [--limit N] [--columns NAME,...] [--output FILE]\n"
    "                   [--password-stdin] [--quiet] [--salvage] DATABASE TABLE\n",
    "Writes every record of table TABLE of the Access database DATABASE, in stored order, whole\n"
    "and exact, on standard output or into FILE.\n"
    "\n"
    "  --format FORMAT    csv (RFC 4180 with a header row, the default), jsonl (JSON Lines: an\n"
    "                     object a line) or json (one array of the objects)\n"
    "  --limit N          the first N records only\n"
    "  --columns NAME,... these fields only, in this order; a name with a comma, a quote or a\n"
    "                     blank at either end in double quotes, as in CSV: '\"a,b\",c'\n"
    "  --output FILE      into FILE, which appears only once complete, instead of standard output\n"
    "  --password-stdin   the database password from the first line of standard input\n"
    "  --quiet            no line of progress on standard error\n"
    "  --salvage          write the records that can still be read from a damaged database, and\n"
    "                     what was lost on standard error; exit status 0 when nothing was lost,\n"
    "                     4 when something was lost but records were written, 1 when nothing\n"
    "                     could be read; takes no --limit or --columns\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --                 end the options: DATABASE or TABLE may start with -- after it\n",
};

struct Options {
    exporting::Format format = exporting::Format::Csv;
    std::optional<std::string> output;
    std::optional<std::int64_t> limit;
    std::optional<std::vector<std::string>> columns;
    bool passwordFromStdin = false;
    bool quiet = false;
    bool salvage = false;
    std::string database;
    std::string table;
};

// The options, or the status to end with.
std::variant<Options, int> parse(int argc, char** argv)
{
    const std::variant<app::CommandLine, int> read = app::readCommandLine(
        argc, argv, kProgram, {"--password-stdin", "--quiet", "--salvage"}, {"--format", "--output", "--limit", "--columns"});
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const app::CommandLine& line = std::get<app::CommandLine>(read);
    Options options;
    for (const auto& [name, value] : line.options) {
        if (name == "--format") {
            if (value == "csv")
                options.format = exporting::Format::Csv;
            else if (value == "jsonl")
                options.format = exporting::Format::JsonLines;
            else if (value == "json")
                options.format = exporting::Format::Json;
            else
                return app::usageError(kProgram, "unknown format '" + terminalSafe(value) + "': csv, jsonl or json");
        } else if (name == "--limit") {
            std::int64_t limit = -1;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), limit);
            if (error != std::errc() || end != value.data() + value.size() || limit < 0)
                return app::usageError(kProgram, "--limit takes a number of records, not '" + terminalSafe(value) + "'");
            options.limit = limit;
        } else if (name == "--columns") {
            options.columns = app::splitNameList(value);
            if (!options.columns)
                return app::usageError(kProgram, "--columns '" + terminalSafe(value) +
                                                      "': a name in double quotes is closed by a quote and "
                                                      "followed by a comma or the end");
        } else if (name == "--output") {
            options.output = value;
        } else if (name == "--quiet") {
            options.quiet = true;
        } else if (name == "--salvage") {
            options.salvage = true;
        } else {
            options.passwordFromStdin = true;
        }
    }
    if (options.salvage && (options.limit || options.columns))
        return app::usageError(kProgram, "--salvage writes whole tables: it takes no --limit or --columns");
    if (line.operands.size() != 2)
        return app::operandError(kProgram, line.operands, {"DATABASE", "TABLE"});
    options.database = line.operands[0];
    options.table = line.operands[1];
    return options;
}

// The user tables of the database, one a line, for a table name that names none of them.
std::string tableNames(dao::Database& database)
{
    std::string names;
    for (int i = 0; i < database.tableDefCount(); ++i) {
        dao::TableDef& table = database.tableDef(i);
        if ((table.attributes() & dao::kSystemObject) == 0)
            names += "  " + terminalSafe(table.name()) + '\n';
    }
    return names.empty() ? "  (none)\n" : names;
}

// The indexes of the fields `names` of `fields`, or nothing after the usage error for the first
// name that no field has, which lists the fields.
std::optional<std::vector<std::size_t>> chosenColumns(const std::vector<dao::FieldDef>& fields,
                                                      const std::vector<std::string>& names, const std::string& table)
{
    std::vector<std::size_t> columns;
    for (const std::string& name : names) {
        const std::optional<std::size_t> column = exporting::fieldIndex(fields, name);
        if (!column) {
            std::string message = "table '" + terminalSafe(table) + "' has no field '" + terminalSafe(name) +
                                  "'. Its fields are:";
            for (const dao::FieldDef& field : fields)
                message += "\n  " + terminalSafe(field.name);
            app::usageError(kProgram, message);
            return std::nullopt;
        }
        columns.push_back(*column);
    }
    return columns;
}

// The line of progress of an export: records written of those to write, the share and the pace.
// Holds no table name, so no text from the file.
class ExportProgress {
public:
    explicit ExportProgress(bool enabled) : line_(enabled) {}

    bool operator()(std::int64_t written, std::int64_t total)
    {
        if (!line_.due())
            return true;
        std::string text = "exporting: " + app::groupedNumber(written) + " of " + app::groupedNumber(total) + " records";
        if (total > 0)
            text += " (" + std::to_string(written * 100 / total) + "%)";
        const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
        if (seconds >= 0.5)
            text += ", " + app::groupedNumber(static_cast<std::int64_t>(static_cast<double>(written) / seconds)) +
                    " records/s";
        line_.show(text);
        return true;
    }

private:
    using Clock = app::ProgressLine::Clock;
    app::ProgressLine line_;
    Clock::time_point started_ = Clock::now();
};

// The table as a salvage read finds it (dao/salvage_database.h), and the account on standard
// error. Returns the exit status.
int exportSalvaged(const Options& options)
{
    dao::SalvageDatabase salvage(dao::databaseFile(options.database));
    dao::Database& database = salvage.design();
    try {
        database.tableDef(options.table);
    } catch (const dao::DaoError& e) {
        if (e.number() != dao::kItemNotFound)
            throw;
        std::cerr << "kova-export: the database has no table '" << terminalSafe(options.table)
                  << "'. Its tables are:\n" << tableNames(database);
        return app::kFailed;
    }
    dao::TableDef& table = database.tableDef(options.table);
    // A salvage reads the pages of this file; a linked table's records are in another one.
    if (table.link()) {
        std::cerr << "kova-export: table '" << terminalSafe(table.name())
                  << "' is linked to another database: --salvage reads only the tables stored in this file\n";
        return app::kFailed;
    }
    app::SalvageReport report("kova-export");
    report.database(salvage, false);
    const bool recovered = salvage.recovered(salvage.indexOf(table));
    jet::TableAccount account;
    if (options.output) {
        exporting::TargetFile file(*options.output, database.path());
        exporting::prepareTarget(database, options.table, file);
        account = *exporting::writeSalvagedTable(salvage, options.table, options.format, file.output());
        // A table that lost everything makes no file, as a failed export.
        if (account.read > 0 || !account.damaged())
            file.commit();
    } else {
        exporting::Output out(STDOUT_FILENO, "standard output");
        if (::isatty(STDOUT_FILENO) && options.format == exporting::Format::Csv)
            out.escapeControls(terminalSafe);
        account = *exporting::writeSalvagedTable(salvage, options.table, options.format, out);
    }
    report.table(table.name(), account, recovered);
    return report.finish();
}

} // namespace

int main(int argc, char** argv)
{
    const std::variant<Options, int> parsed = parse(argc, argv);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const Options* options = &std::get<Options>(parsed);
    try {
        if (options->passwordFromStdin)
            dao::rememberPasswordLine(std::cin, options->database);
        if (options->salvage)
            return exportSalvaged(*options);
        std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(options->database);
        try {
            database->tableDef(options->table);
        } catch (const dao::DaoError& e) {
            if (e.number() != dao::kItemNotFound)
                throw;
            std::cerr << "kova-export: the database has no table '" << terminalSafe(options->table)
                      << "'. Its tables are:\n" << tableNames(*database);
            return app::kFailed;
        }
        exporting::Selection selection{.limit = options->limit, .columns = std::nullopt};
        if (options->columns) {
            selection.columns =
                chosenColumns(database->tableDef(options->table).fields(), *options->columns, options->table);
            if (!selection.columns)
                return app::kUsage;
        }

        // Records on a terminal show the progress themselves, and a line of progress among them
        // would be written over their last line.
        const bool recordsOnTerminal = !options->output && ::isatty(STDOUT_FILENO);
        ExportProgress progress(!options->quiet && !recordsOnTerminal);
        const exporting::Progress show = [&progress](std::int64_t written, std::int64_t total) {
            return progress(written, total);
        };
        if (options->output) {
            exporting::exportTable(*database, options->table, options->format, *options->output, show, selection);
        } else {
            exporting::Output out(STDOUT_FILENO, "standard output");
            // JSON escapes every control itself; CSV holds them as they are.
            if (recordsOnTerminal && options->format == exporting::Format::Csv)
                out.escapeControls(terminalSafe);
            exporting::writeTable(*database, options->table, options->format, out, show, selection);
        }
    } catch (const Failure& e) {
        std::cerr << "kova-export: " << terminalSafe(e.what()) << '\n';
        if (const auto* error = dynamic_cast<const dao::DaoError*>(&e); error && error->damaged() && !options->salvage)
            std::cerr << "kova-export: the file may be damaged; --salvage reads what can still be read\n";
        return app::kFailed;
    } catch (const std::exception& e) {
        // Not a failure of the database or the output but a fault of this program: said as such.
        std::cerr << "kova-export: internal error: " << terminalSafe(e.what()) << '\n';
        return app::kFault;
    }
    return app::kSuccess;
}
