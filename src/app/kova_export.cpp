// kova-export: one table of a database, whole and exact, as CSV or JSON Lines.
//
//   kova-export [--format csv|jsonl] [--output FILE] [--password-stdin] DATABASE TABLE
//
// CSV by default; standard output without --output. With --output the records go into a new
// file beside FILE that replaces it only once complete, so an export that fails or is ended by a
// signal leaves no half file (platform/files/atomic_file.h); the new file keeps the mode of the
// file it replaces, and a new one is private when the database needed a password. On a terminal,
// the controls inside CSV values are escaped (app/terminal_text.h). DATABASE is a path as a user
// gives it (a Windows path under a mapped drive, or a native path). Exits with status 1 and the reason on
// standard error when the export fails, 2 on a wrong command line, 3 on a fault of this program.

#include "app/command_line.h"
#include "app/terminal_text.h"
#include "export/table_export.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/password_store.h"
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

constexpr const char* kUsage = "usage: kova-export [--format csv|jsonl] [--output FILE] [--password-stdin] DATABASE TABLE\n";

struct Options {
    exporting::Format format = exporting::Format::Csv;
    std::optional<std::string> output;
    bool passwordFromStdin = false;
    std::string database;
    std::string table;
};

std::optional<Options> parse(int argc, char** argv)
{
    const std::optional<app::CommandLine> line =
        app::splitCommandLine(argc, argv, {"--password-stdin"}, {"--format", "--output"});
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
        return 1;
    } catch (const std::exception& e) {
        // Not a failure of the database or the output but a fault of this program: said as such.
        std::cerr << "kova-export: internal error: " << terminalSafe(e.what()) << '\n';
        return 3;
    }
    return 0;
}
