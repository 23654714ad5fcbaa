// kova-convert's line of progress: shown on a terminal (a pseudo-terminal here) during a
// conversion of a generated file of some megabytes that lasts over a second, erased before the
// report; left out with --quiet and whenever standard error is not a terminal. The report itself
// is the same byte for byte in every case.

#include "export_run.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kova::exporting::test;
using kova::test::ScratchFolder;

struct TerminalRun {
    int exitCode = -1;
    std::string err; // everything written to standard error
};

// kova-convert with standard error on the far end of a pseudo-terminal that passes bytes through
// as they are (no line-break translation), read until the program ends. The program is held
// (SIGSTOP) for a while once it works, so that the run lasts over the second after which the line
// of progress shows, however fast the build and the machine.
TerminalRun convertOnTerminal(const std::vector<std::string>& arguments)
{
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    winsize size{.ws_row = 24, .ws_col = 200, .ws_xpixel = 0, .ws_ypixel = 0};
    if (::openpty(&master, &slave, nullptr, &raw, &size) != 0)
        return {};
    std::vector<char*> argv{const_cast<char*>(KOVA_CONVERT)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open("/dev/null", O_WRONLY), 1);
        ::dup2(slave, 2);
        ::execv(KOVA_CONVERT, argv.data());
        ::_exit(127);
    }
    ::close(slave);
    std::thread hold([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        ::kill(pid, SIGCONT);
    });
    TerminalRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            run.err.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the program's end closed the terminal's far end
    }
    ::close(master);
    hold.join(); // before waitpid, so that the process id is still the program's
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Standard error without the lines of progress: each written as "\r", its text, and an erase to
// the end of the line, and erased the same way with no text.
std::string withoutProgress(const std::string& err)
{
    static const std::regex progress("\r[^\r\n]*\x1b\\[K");
    return std::regex_replace(err, progress, "");
}

TEST(Progress, ShownOnATerminalOnlyAndErasedBeforeTheReport)
{
    const ScratchFolder folder;
    const std::string database = bigDatabase().string();

    const Outcome piped = run({.arguments = {database, (folder / "piped.sqlite").string()}, .program = KOVA_CONVERT});
    ASSERT_EQ(exitCode(piped), 0) << piped.err;
    EXPECT_EQ(piped.err.find_first_of("\r\x1b"), std::string::npos) << "a line of progress into a file: " << piped.err;
    ASSERT_NE(piped.err.find("verified"), std::string::npos) << piped.err;

    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool shown;
    };
    const Case cases[] = {
        {"terminal", {}, true},
        {"terminal, --quiet", {"--quiet"}, false},
    };
    int target = 0;
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(database);
        arguments.push_back((folder / ("terminal" + std::to_string(++target) + ".sqlite")).string());
        const auto started = std::chrono::steady_clock::now();
        const TerminalRun terminal = convertOnTerminal(arguments);
        const std::chrono::duration<double> lasted = std::chrono::steady_clock::now() - started;
        ASSERT_EQ(terminal.exitCode, 0) << c.name << ": " << terminal.err;
        EXPECT_EQ(withoutProgress(terminal.err), piped.err) << c.name;
        if (!c.shown) {
            EXPECT_EQ(terminal.err.find_first_of("\r\x1b"), std::string::npos) << c.name << ": " << terminal.err;
            continue;
        }
        ASSERT_GT(lasted.count(), 1.2) << "the conversion was too short to show a line of progress";
        static const std::regex line("\r(loading|verifying): [01]/1 tables, [0-9 ]+ of 300 000 records \\([0-9]+%\\)"
                                     "(, [0-9 ]+ records/s)?\x1b\\[K");
        EXPECT_TRUE(std::regex_search(terminal.err, line)) << c.name << ": " << terminal.err;
        // The last line is erased right before the report.
        EXPECT_TRUE(terminal.err.ends_with("\r\x1b[K" + piped.err)) << c.name << ": " << terminal.err;
    }
}

} // namespace
