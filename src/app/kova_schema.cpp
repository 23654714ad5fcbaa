// kova-schema: the whole structure of a database as one JSON document on standard output.
//
//   kova-schema [--password-stdin] DATABASE
//
// The document (docs/schema-format.md) gives the user tables with their fields in Access's
// order, their properties and indexes, the relationships and the saved queries; a part that
// cannot be read carries its error in its place. DATABASE is a path as a user gives it (a
// Windows path under a mapped drive, or a native path). Exits with status 1 and the reason on
// standard error when the database does not open or the document cannot be written, 2 on a
// wrong command line, 3 on a fault of this program.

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
#include <optional>
#include <string>

#include <unistd.h>

namespace {

using namespace kova;
using app::terminalSafe;

constexpr const char* kUsage = "usage: kova-schema [--password-stdin] DATABASE\n";

struct Options {
    bool passwordFromStdin = false;
    std::string database;
};

std::optional<Options> parse(int argc, char** argv)
{
    const std::optional<app::CommandLine> line = app::splitCommandLine(argc, argv, {"--password-stdin"}, {});
    if (!line || line->operands.size() != 1)
        return std::nullopt;
    Options options;
    options.passwordFromStdin = !line->options.empty();
    options.database = line->operands[0];
    return options;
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
        exporting::Output out(STDOUT_FILENO, "standard output");
        schema::writeSchema(*database, out);
    } catch (const Failure& e) {
        std::cerr << "kova-schema: " << terminalSafe(e.what()) << '\n';
        return 1;
    } catch (const std::exception& e) {
        // Not a failure of the database but a fault of this program: said as such.
        std::cerr << "kova-schema: internal error: " << terminalSafe(e.what()) << '\n';
        return 3;
    }
    return 0;
}
