// kova-schema: the whole structure of a database as one JSON document on standard output.
//
//   kova-schema [--password-stdin] DATABASE
//
// The document (docs/schema-format.md) gives the user tables with their fields in Access's
// order, their properties and indexes, the relationships and the saved queries; a part that
// cannot be read carries its error in its place. DATABASE is a path as a user gives it (a
// Windows path under a mapped drive, or a native path). Exit status as every program's
// (app/command_line.h): 1 and the reason on standard error when the database does not open or
// the document cannot be written, 2 on a wrong command line, 3 on a fault of this program.

#include "app/command_line.h"
#include "app/terminal_text.h"
#include "export/output.h"
#include "platform/dao/password_store.h"
#include "platform/dao/workspace.h"
#include "platform/failure/failure.h"
#include "schema/schema_document.h"

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include <unistd.h>

namespace {

using namespace kova;
using app::terminalSafe;

constexpr app::ProgramText kProgram{
    "kova-schema",
    "usage: kova-schema [--password-stdin] DATABASE\n",
    "Writes the whole structure of the Access database DATABASE as one JSON document on standard\n"
    "output: the tables with their fields, properties and indexes, the relationships and the saved\n"
    "queries (docs/schema-format.md).\n"
    "\n"
    "  --password-stdin   the database password from the first line of standard input\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --                 end the options: a DATABASE whose name starts with -- comes after it\n",
};

struct Options {
    bool passwordFromStdin = false;
    std::string database;
};

// The options, or the status to end with.
std::variant<Options, int> parse(int argc, char** argv)
{
    const std::variant<app::CommandLine, int> read = app::readCommandLine(argc, argv, kProgram, {"--password-stdin"}, {});
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const app::CommandLine& line = std::get<app::CommandLine>(read);
    if (line.operands.size() != 1)
        return app::operandError(kProgram, line.operands, {"DATABASE"});
    Options options;
    options.passwordFromStdin = !line.options.empty();
    options.database = line.operands[0];
    return options;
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
        std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(options->database);
        exporting::Output out(STDOUT_FILENO, "standard output");
        schema::writeSchema(*database, out);
    } catch (const Failure& e) {
        std::cerr << "kova-schema: " << terminalSafe(e.what()) << '\n';
        return app::kFailed;
    } catch (const std::exception& e) {
        // Not a failure of the database but a fault of this program: said as such.
        std::cerr << "kova-schema: internal error: " << terminalSafe(e.what()) << '\n';
        return app::kFault;
    }
    return app::kSuccess;
}
