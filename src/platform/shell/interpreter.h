#pragma once
// Runs a batch, line by line, as a console shows it.
//
// With echo on (the start), each line that does not begin with `@` is printed before it runs,
// after a blank line and the prompt of the current drive, as in "C:\>DIR C:\*.mdb /S". `rem`
// does nothing; `echo on` and `echo off` switch the echo; `X:` makes X the current drive; `DIR`
// lists files (dir_command.h), to the file its `>` names (redirect_file.h) or to the console;
// `EXIT` ends the batch. A line that cannot run prints one error line and the batch goes on.
// Nothing runs but these commands: no program is started and no file is written but DIR's listing
// to C:\KOVA_DIR.DIR, the one file a `>` may name (in any letter case, as "\kova_dir.dir" or,
// on drive C, as "KOVA_DIR.DIR"); any other target is an error line, with nothing written.
//
// Batch text comes in as UTF-8; console text goes out in the locale's character set.

#include <ostream>
#include <string_view>

namespace kova::shell {

struct BatchLine;

class Interpreter {
public:
    // `out` takes the echo and DIR's listings without a redirection, `err` the error lines.
    Interpreter(std::ostream& out, std::ostream& err);

    // Runs the lines of `batch` (ended by LF or CR LF) until EXIT or the last line.
    void run(std::string_view batch);

private:
    bool runLine(const BatchLine& line); // false at EXIT
    void echo(const BatchLine& line);
    void changeDrive(const BatchLine& line);
    void dir(const BatchLine& line);
    void say(std::ostream& stream, std::string_view text);

    std::ostream& out_;
    std::ostream& err_;
    bool echo_ = true;
    char drive_ = 'C';
};

} // namespace kova::shell
