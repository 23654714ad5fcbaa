// kova-export: one table of a database, whole and exact, as CSV or JSON Lines.
//
//   kova-export [--format csv|jsonl] [--output FILE] [--password-stdin] [--salvage] DATABASE TABLE
//
// CSV by default; standard output without --output. With --output the records go into a new
// file beside FILE that replaces it only once complete, so an export that fails or is ended by a
// signal leaves no half file (platform/files/atomic_file.h); the new file keeps the mode of the
// file it replaces, and a new one is private when the database needed a password. On a terminal,
// the controls inside CSV values are escaped (app/terminal_text.h). DATABASE is a path as a user
// gives it (a Windows path under a mapped drive, or a native path). Exits with status 1 and the reason on
// standard error when the export fails, 2 on a wrong command line, 3 on a fault of this program.
//
// With --salvage the table is read as a damaged database allows (platform/jet/salvage.h): every
// record that reads whole is written, and what was lost is said on standard error
// (app/salvage_report.h); exits with 0 when nothing was lost, 4 when records were written but
// something was lost, 1 when nothing could be read (then --output makes no file). Without it, a
// file whose damage stops the export says that --salvage exists.

#include "app/command_line.h"
#include "app/salvage_report.h"
#include "app/terminal_text.h"
#include "export/table_export.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/password_store.h"
#include "platform/dao/salvage_database.h"
#include "platform/dao/workspace.h"
#include "platform/failure/failure.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

using namespace kova;
using app::terminalSafe;

constexpr const char* kUsage =
    "usage: kova-export [--format csv|jsonl] [--output FILE] [--password-stdin] [--salvage] DATABASE TABLE\n"
    "  --salvage  write the records that can still be read from a damaged database, and what was\n"
    "             lost on standard error; exit status 0 when nothing was lost, 4 when something\n"
    "             was lost but records were written, 1 when nothing could be read\n";

struct Options {
    exporting::Format format = exporting::Format::Csv;
    std::optional<std::string> output;
    bool passwordFromStdin = false;
    bool salvage = false;
    std::string database;
    std::string table;
};

std::optional<Options> parse(int argc, char** argv)
{
    const std::optional<app::CommandLine> line =
        app::splitCommandLine(argc, argv, {"--password-stdin", "--salvage"}, {"--format", "--output"});
    if (!line || line->operands.size() != 2)
        return std::nullopt;
    Options options;
    for (const auto& [name, value] : line->options) {
        if (name == "--format" && value == "csv")
            options.format = exporting::Format::Csv;
        else if (name == "--format" && value == "jsonl")
            options.format = exporting::Format::JsonLines;
        else if (name == "--format")
            return std::nullopt;
        else if (name == "--output")
            options.output = value;
        else if (name == "--salvage")
            options.salvage = true;
        else
            options.passwordFromStdin = true;
    }
    options.database = line->operands[0];
    options.table = line->operands[1];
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
        return 1;
    }
    app::SalvageReport report("kova-export");
    report.database(salvage, false);
    dao::TableDef& table = database.tableDef(options.table);
    const bool recovered = salvage.recovered(salvage.indexOf(table));
    jet::TableAccount account;
    if (options.output) {
        exporting::TargetFile file(*options.output, database.path());
        exporting::prepareTarget(database, options.table, file);
        account = exporting::writeSalvagedTable(salvage, options.table, options.format, file.output());
        // A table that lost everything makes no file, as a failed export.
        if (account.read > 0 || !account.damaged())
            file.commit();
    } else {
        exporting::Output out(STDOUT_FILENO, "standard output");
        if (::isatty(STDOUT_FILENO) && options.format == exporting::Format::Csv)
            out.escapeControls(terminalSafe);
        account = exporting::writeSalvagedTable(salvage, options.table, options.format, out);
    }
    report.table(table.name(), account, recovered);
    return report.finish();
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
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
            return 1;
        }

        const exporting::Progress always = [](std::int64_t, std::int64_t) { return true; };
        if (options->output) {
            exporting::exportTable(*database, options->table, options->format, *options->output, always);
        } else {
            exporting::Output out(STDOUT_FILENO, "standard output");
            // JSON Lines escapes every control itself; CSV holds them as they are.
            if (::isatty(STDOUT_FILENO) && options->format == exporting::Format::Csv)
                out.escapeControls(terminalSafe);
            exporting::writeTable(*database, options->table, options->format, out, always);
        }
    } catch (const Failure& e) {
        std::cerr << "kova-export: " << terminalSafe(e.what()) << '\n';
        if (const auto* error = dynamic_cast<const dao::DaoError*>(&e); error && error->damaged() && !options->salvage)
            std::cerr << "kova-export: the file may be damaged; --salvage reads what can still be read\n";
        return 1;
    } catch (const std::exception& e) {
        // Not a failure of the database or the output but a fault of this program: said as such.
        std::cerr << "kova-export: internal error: " << terminalSafe(e.what()) << '\n';
        return 3;
    }
    return 0;
}
