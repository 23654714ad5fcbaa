// kova-cmd: the command interpreter that runs the search batch.
//
//   kova-cmd /C FILE   runs the batch FILE line by line and ends with it
//   kova-cmd --help | --version
//
// FILE is a Windows path under a mapped drive ("C:\KOVA_DIR.BAT") or a native path; the words
// after /C are joined by blanks, so that a path with blanks may come unquoted, and are never
// options. The batch is text in the locale's character set; a symbolic link, a FIFO or a device in
// its place is refused, as the program's own files are. Exit status as every program's
// (app/command_line.h): 0 once the batch has run, 1 when the batch file cannot be read or
// standard output cannot be written, 2 for a wrong command line, 3 for a fault of this program.

#include "app/command_line.h"
#include "app/terminal_text.h"
#include "platform/files/ansi_text.h"
#include "platform/files/own_file.h"
#include "platform/files/text_file.h"
#include "platform/files/windows_path.h"
#include "platform/shell/interpreter.h"

#include <clocale>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace {

using namespace kova;

constexpr app::ProgramText kProgram{
    "kova-cmd",
    "usage: kova-cmd /C FILE\n",
    "Runs the batch file FILE, line by line, as the finder's command interpreter: its DIR commands\n"
    "search the drives mapped by KOVA_DRIVE_C and the like. FILE is a Windows path under a mapped\n"
    "drive or a native path; the words after /C (or /c) are joined by blanks into it.\n"
    "\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n",
};

int run(int argc, char** argv)
{
    if (argc >= 2 && std::string_view(argv[1]).starts_with("--")) {
        // --help, --version, or an option no one knows: the words after /C are never options.
        const std::variant<app::CommandLine, int> read = app::readCommandLine(2, argv, kProgram, {}, {});
        if (const int* status = std::get_if<int>(&read))
            return *status;
        ++argv; // `--`
        --argc;
    }
    if (argc < 2)
        return app::usageError(kProgram, "missing /C FILE");
    const std::string_view mode = argv[1];
    if (mode != "/C" && mode != "/c")
        return app::usageError(kProgram, "'" + app::terminalSafe(mode) + "' is not /C");
    if (argc < 3)
        return app::usageError(kProgram, "missing FILE");
    std::string name = argv[2];
    for (int i = 3; i < argc; ++i)
        name = name + ' ' + argv[i];

    std::optional<std::string> batch;
    try {
        batch = files::readWholeFile(files::resolveWindowsPath(name));
    } catch (const Failure& error) {
        std::cerr << "kova-cmd: " << error.what() << '\n';
    }
    if (!batch)
        return app::kFailed;
    shell::Interpreter(std::cout, std::cerr).run(files::fromAnsi(*batch));
    return app::outputWritten(kProgram) ? app::kSuccess : app::kFailed;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // Not a failure of the batch file but a fault of this program: said as such.
        std::cerr << "kova-cmd: internal error: " << app::terminalSafe(e.what()) << '\n';
        return app::kFault;
    }
}
