#include "platform/shell/interpreter.h"

#include "platform/files/ansi_text.h"
#include "platform/files/windows_path.h"
#include "platform/shell/batch_line.h"
#include "platform/shell/command_error.h"
#include "platform/shell/dir_command.h"
#include "platform/shell/redirect_file.h"

#include <algorithm>
#include <optional>
#include <string>

namespace kova::shell {
namespace {

// The one file a batch may write: the listing that the program reads back, C:\KOVA_DIR.DIR.
bool isListingFile(const DrivePath& path)
{
    constexpr std::string_view kName = "KOVA_DIR.DIR";
    return path.drive == 'C' && path.names.size() == 1
        && std::ranges::equal(path.names[0], kName, [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

} // namespace

Interpreter::Interpreter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

void Interpreter::run(std::string_view batch)
{
    while (!batch.empty()) {
        const std::size_t end = std::min(batch.find('\n'), batch.size());
        std::string_view line = batch.substr(0, end);
        batch.remove_prefix(std::min(end + 1, batch.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const BatchLine parsed = parseBatchLine(line);
        if (echo_ && !parsed.quiet && parsed.kind != CommandKind::Empty)
            say(out_, std::string("\n") + drive_ + ":\\>" + parsed.text + "\n");
        if (!runLine(parsed))
            break;
    }
    out_.flush();
}

bool Interpreter::runLine(const BatchLine& line)
{
    try {
        switch (line.kind) {
        case CommandKind::Empty:
        case CommandKind::Rem:
            break;
        case CommandKind::Echo:
            echo(line);
            break;
        case CommandKind::DriveChange:
            changeDrive(line);
            break;
        case CommandKind::Dir:
            dir(line);
            break;
        case CommandKind::Exit:
            return false;
        case CommandKind::Unknown:
            throw CommandError("'" + line.word + "' is not recognized as a command.");
        }
    } catch (const Failure& error) {
        // A command that cannot run, a path that maps to no folder, a listing file that cannot
        // be written: the console shows why, and the batch goes on with its next line.
        say(err_, std::string(error.what()) + "\n");
    }
    return true;
}

void Interpreter::echo(const BatchLine& line)
{
    std::string setting = line.argument;
    for (char& c : setting)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (setting == "on")
        echo_ = true;
    else if (setting == "off")
        echo_ = false;
    else if (setting.empty())
        say(out_, echo_ ? "ECHO is on.\n" : "ECHO is off.\n");
    else
        throw CommandError("ECHO takes ON or OFF.");
}

void Interpreter::changeDrive(const BatchLine& line)
{
    const char letter = line.argument[0];
    if (!files::driveFolder(letter))
        throw CommandError("The system cannot find the drive specified: " + line.word);
    drive_ = letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// The output file is set up before DIR runs, as a console does, so a DIR that fails (an unknown
// switch, an unmapped drive) replaces the previous file with its empty output. A redirection to
// any file but the listing file is refused before anything is written or searched.
void Interpreter::dir(const BatchLine& line)
{
    if (!line.output) {
        runDir(parseDirArguments(line.argument), drive_, std::nullopt,
               [this](std::string_view text) { out_ << text; });
        return;
    }
    if (line.output->empty())
        throw CommandError("The syntax of the command is incorrect.");
    const DrivePath target = onDrive(*line.output, drive_);
    if (!isListingFile(target))
        throw CommandError("Access is denied: " + target.windowsText() + " is not C:\\KOVA_DIR.DIR, the one file a batch may write.");
    RedirectFile file(target);
    try {
        runDir(parseDirArguments(line.argument), drive_, file.id(),
               [&file](std::string_view text) { file.write(text); });
    } catch (...) {
        file.commit();
        throw;
    }
    file.commit();
}

// Control characters other than line ends and tabs are shown as `?`, so that text from a batch
// line cannot drive the terminal.
void Interpreter::say(std::ostream& stream, std::string_view text)
{
    std::string shown(text);
    std::ranges::replace_if(shown, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F;
    }, '?');
    stream << files::toAnsi(shown);
    stream.flush();
}

} // namespace kova::shell
