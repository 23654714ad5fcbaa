// kova-cmd: the command interpreter that runs the search batch.
//
//   kova-cmd /C FILE   runs the batch FILE line by line and ends with it
//
// FILE is a Windows path under a mapped drive ("C:\KOVA_DIR.BAT") or a native path; the words
// after /C are joined by blanks, so that a path with blanks may come unquoted. The batch is text
// in the locale's character set; a symbolic link, a FIFO or a device in its place is refused, as the
// program's own files are. Exit status: 0 once the batch has run, 1 when the batch file
// cannot be read, 2 for a wrong command line.

#include "platform/files/ansi_text.h"
#include "platform/files/own_file.h"
#include "platform/files/text_file.h"
#include "platform/files/windows_path.h"
#include "platform/shell/interpreter.h"

#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage = "usage: kova-cmd /C FILE\n";

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    if (argc < 3 || (std::strcmp(argv[1], "/C") != 0 && std::strcmp(argv[1], "/c") != 0)) {
        std::cerr << kUsage;
        return 2;
    }
    std::string name = argv[2];
    for (int i = 3; i < argc; ++i)
        name = name + ' ' + argv[i];

    std::optional<std::string> batch;
    try {
        batch = kova::files::readWholeFile(kova::files::resolveWindowsPath(name));
    } catch (const kova::Failure& error) {
        std::cerr << "kova-cmd: " << error.what() << '\n';
    }
    if (!batch)
        return 1;
    kova::shell::Interpreter(std::cout, std::cerr).run(kova::files::fromAnsi(*batch));
    return 0;
}
