// kova-export's target file and its terminal, through the real executables and generated files:
// the mode of the file written, the signals that end an export, the limit on file size, the
// database's own files that are never replaced, equal field names, values on a terminal, and the
// password line (of kova-list too).

#include "generated_file.h"
#include "support/scratch.h"

#include "support/limits.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>


namespace {

using namespace kova::test;
using kova::generator::ColumnDescription;
using kova::generator::ColumnKind;
using kova::generator::TableDescription;
namespace fs = std::filesystem;

const std::string kProtected = std::string(KOVA_FIXTURES) + "/real/protected/mdbreader-password-V2003_with-password.mdb";

// The signals whose default action ends a program, which an export must never outlive with its
// temporary file still there.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ};

struct Command {
    std::vector<std::string> arguments{};
    std::string input{};      // standard input
    std::string inputFile{};  // standard input from this file instead (/dev/zero)
    rlim_t fileSize = 0;      // RLIMIT_FSIZE when not 0
    bool boundedCost = false; // RLIMIT_AS and RLIMIT_CPU, so that a regression fails instead of hanging
    const char* program = KOVA_EXPORT;
};

struct Outcome {
    int status = 0; // as waitpid gives it
    std::string out;
    std::string err;
};

// Starts the program of `run` with its standard streams in `io`; the signals that end a program
// have their default action in it, whatever the test runner set.
pid_t start(const Command& run, const ScratchFolder& io)
{
    const fs::path in = run.inputFile.empty() ? io.path() / "in" : fs::path(run.inputFile);
    if (run.inputFile.empty())
        std::ofstream(in, std::ios::binary) << run.input;
    std::vector<char*> argv{const_cast<char*>(run.program)};
    for (const std::string& argument : run.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string out = (io.path() / "out").string(), err = (io.path() / "err").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(in.c_str(), O_RDONLY), 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        for (const int signal : kEndingSignals)
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (run.fileSize != 0) {
            const rlimit size{run.fileSize, run.fileSize};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        if (run.boundedCost) {
            const rlimit cpu{10, 10};
            ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef KOVA_ASAN
            const rlimit memory{256u << 20, 256u << 20};
            ::setrlimit(RLIMIT_AS, &memory);
#endif
        }
        ::execv(run.program, argv.data());
        ::_exit(127);
    }
    return pid;
}

Outcome finish(pid_t pid, const ScratchFolder& io)
{
    Outcome outcome;
    ::waitpid(pid, &outcome.status, 0);
    outcome.out = readFile(io.path() / "out");
    outcome.err = readFile(io.path() / "err");
    return outcome;
}

Outcome run(const Command& command)
{
    const ScratchFolder io;
    return finish(start(command, io), io);
}

int exitCode(const Outcome& outcome)
{
    return WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
}

// A table whose export takes a good while (about a second), so that a signal finds it writing.
const fs::path& bigDatabase()
{
    static const kova::generator::test::GeneratedFile file({{TableDescription{
        .name = "Big",
        .columns = {{"Id", ColumnKind::Long}, {"Label", ColumnKind::Text, 30}, {"Notes", ColumnKind::Memo}},
        .rows = 300000,
        .seed = 9}}});
    return file.path();
}

const fs::path& smallDatabase()
{
    static const kova::generator::test::GeneratedFile file(
        {{TableDescription{.name = "T", .columns = {{"Id", ColumnKind::Long}}, .rows = 3}}});
    return file.path();
}

// A temporary file of an export in `folder`.
bool holdsTemporaryFile(const ScratchFolder& folder)
{
    for (const std::string& name : folder.names())
        if (name.starts_with(".kova-"))
            return true;
    return false;
}

// --- the mode of the file written ---------------------------------------------------------------

// The owner's choice for a file stays when an export replaces it; a new file is private when the
// database needed a password, else takes the umask.
TEST(TargetMode, ExistingFileKeepsItsModeAndANewOneFollowsTheDatabase)
{
    const struct {
        const char* what;
        std::optional<mode_t> existing;
        bool protectedDatabase;
        mode_t umask;
        mode_t expected;
    } cases[] = {
        {"private file", 0600, false, 022, 0600},
        {"group file", 0640, false, 077, 0640},
        {"open file from a protected database", 0644, true, 077, 0644},
        {"new file", std::nullopt, false, 022, 0644},
        {"new file, strict umask", std::nullopt, false, 027, 0640},
        {"new file from a protected database", std::nullopt, true, 0, 0600},
    };
    for (const auto& c : cases) {
        const ScratchFolder folder;
        const fs::path target = folder.path() / "out.csv";
        if (c.existing) {
            std::ofstream(target) << "previous";
            ::chmod(target.c_str(), *c.existing);
        }
        Command export_{.arguments = {"--output", target.string(), smallDatabase().string(), "T"}};
        if (c.protectedDatabase)
            export_ = {.arguments = {"--password-stdin", "--output", target.string(), kProtected, "Table1"},
                       .input = "password\n"};
        const mode_t previous = ::umask(c.umask);
        const Outcome outcome = run(export_);
        ::umask(previous);
        ASSERT_EQ(exitCode(outcome), 0) << c.what << ": " << outcome.err;
        struct stat written {};
        ASSERT_EQ(::stat(target.c_str(), &written), 0) << c.what;
        EXPECT_EQ(written.st_mode & 07777, c.expected) << c.what;
        EXPECT_NE(readFile(target), "previous") << c.what;
    }
}

// --- signals and limits -------------------------------------------------------------------------

// Each signal comes while the export writes (its temporary file is there): the program ends by
// that signal, its temporary file is gone and the previous file is as it was.
TEST(Signals, EachSignalThatEndsTheExportRemovesItsFile)
{
    const fs::path& database = bigDatabase();
    for (const int signal : kEndingSignals) {
        const ScratchFolder folder, io;
        const fs::path target = folder.path() / "out.csv";
        std::ofstream(target) << "previous";
        const pid_t pid = start({.arguments = {"--output", target.string(), database.string(), "Big"}}, io);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        bool ended = false;
        while (!holdsTemporaryFile(folder) && !(ended = ::waitpid(pid, &status, WNOHANG) == pid)
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(ended) << strsignal(signal) << ": the export ended before the signal came";
        ::kill(pid, signal);
        const Outcome outcome = finish(pid, io);
        EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == signal)
            << strsignal(signal) << ": status " << outcome.status << ' ' << outcome.err;
        EXPECT_EQ(folder.names(), std::set<std::string>{"out.csv"}) << strsignal(signal);
        EXPECT_EQ(readFile(target), "previous") << strsignal(signal);
    }
}

// A file that reaches the limit on file size: the export stops with the reason and leaves no file,
// where the kernel's SIGXFSZ would have ended it without a word.
TEST(Signals, FileSizeLimitStopsTheExportWithItsReason)
{
    const ScratchFolder folder;
    const fs::path target = folder.path() / "out.csv";
    const Outcome outcome = run({.arguments = {"--output", target.string(), bigDatabase().string(), "Big"}, .fileSize = 1 << 20});
    EXPECT_EQ(exitCode(outcome), 1) << outcome.status;
    EXPECT_NE(outcome.err.find("Cannot write '" + target.string() + "': File too large"), std::string::npos) << outcome.err;
    EXPECT_TRUE(folder.names().empty());
}

// --- the database's own files -------------------------------------------------------------------

// A linked table exported onto the file it links to, or onto the database through a link to it:
// refused before a byte is written, and both files stay as they were.
TEST(Refusals, ALinkedTableIsNeverExportedOntoAFileTheDatabaseReads)
{
    const ScratchFolder folder;
    const fs::path other = folder.path() / "other.mdb", main = folder.path() / "main.mdb";
    kova::generator::writeDatabase({{TableDescription{.name = "T", .columns = {{"Id", ColumnKind::Long}}, .rows = 2}}}, other);
    kova::generator::writeDatabase({.tables = {TableDescription{.name = "Local", .columns = {{"Id", ColumnKind::Long, 50, true}}, .rows = 2}},
                                    .links = {{"Linked", "C:\\elsewhere\\other.mdb", "T"}}},
                                   main);
    const std::string before = readFile(other);
    const Outcome linked = run({.arguments = {"--output", other.string(), main.string(), "Linked"}});
    EXPECT_EQ(exitCode(linked), 1);
    EXPECT_NE(linked.err.find("Cannot write '" + other.string() + "': it is a file of the database being exported"),
              std::string::npos)
        << linked.err;
    EXPECT_EQ(readFile(other), before);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"main.mdb", "other.mdb"}));
    // The local table may go there: the file is not the database's, and nothing links into it yet.
    const Outcome local = run({.arguments = {"--output", other.string(), main.string(), "Local"}});
    EXPECT_EQ(exitCode(local), 0) << local.err;
    EXPECT_EQ(readFile(other), "Id\r\n1\r\n2\r\n");
}

// --- what the export writes ---------------------------------------------------------------------

// Fields of equal names (Access forbids it, in any case, and so does the generator: the file is
// crafted from a generated one, a name in its table definition overwritten) give distinct CSV
// header names and JSON keys.
TEST(Names, EqualFieldNamesOfACraftedFileComeOutDistinct)
{
    const ScratchFolder folder;
    const fs::path database = folder.path() / "crafted.mdb";
    kova::generator::writeDatabase(
        {{TableDescription{.name = "T",
                           .columns = {{"AA", ColumnKind::Long, 50, true}, {"ZZ", ColumnKind::Long, 50, true},
                                       {"AA (2)", ColumnKind::Long, 50, true}},
                           .rows = 1}}},
        database);
    std::string bytes = readFile(database);
    const std::string zz("Z\0Z\0", 4); // the name as the definition holds it, in UTF-16
    const std::size_t at = bytes.find(zz);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(zz, at + 1), std::string::npos);
    bytes.replace(at, 4, std::string("a\0A\0", 4));
    std::ofstream(database, std::ios::binary | std::ios::trunc) << bytes;

    const Outcome csv = run({.arguments = {database.string(), "T"}});
    ASSERT_EQ(exitCode(csv), 0) << csv.err;
    EXPECT_EQ(csv.out, "AA,aA (3),AA (2)\r\n1,1,1\r\n");
    const Outcome jsonl = run({.arguments = {"--format", "jsonl", database.string(), "T"}});
    ASSERT_EQ(exitCode(jsonl), 0) << jsonl.err;
    EXPECT_EQ(jsonl.out, "{\"AA\":1,\"aA (3)\":1,\"AA (2)\":1}\n");
}

// What kova-export shows on a terminal (a pseudo-terminal in raw mode, so that the bytes read are
// the bytes written): a CR or an ESC inside a value is escaped, the CSV's own CR LF stays.
TEST(Terminal, ControlsInsideValuesAreEscapedAndRecordEndsStay)
{
    const kova::generator::test::GeneratedFile file({{TableDescription{
        .name = "T",
        .columns = {{.name = "Text", .kind = ColumnKind::Text, .textLength = 40, .choices = {"shown\rhidden\x1b[2J\nnext"}}},
        .rows = 1}}});
    termios raw {};
    ::cfmakeraw(&raw);
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, &raw, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(KOVA_EXPORT, KOVA_EXPORT, file.path().c_str(), "T", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (pollfd ready{terminal, POLLIN, 0}; ::poll(&ready, 1, 10000) > 0;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break; // EIO once the program has ended
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, "Text\r\n\"shown\\x0dhidden\\x1b[2J\\x0anext\"\r\n");
}

// --- the password line --------------------------------------------------------------------------

// kova-export and kova-list read one line of at most 1 KiB: a longer one is refused with the
// reason at once, endless input (/dev/zero) too, within bounded memory and time.
TEST(PasswordLine, ALineTooLongIsRefusedAtOnce)
{
    const std::string longLine = std::string(1025, 'p') + "\n";
    for (const char* program : {KOVA_EXPORT, KOVA_LIST}) {
        const std::vector<std::string> arguments = program == std::string(KOVA_EXPORT)
                                                       ? std::vector<std::string>{"--password-stdin", kProtected, "Table1"}
                                                       : std::vector<std::string>{"--password-stdin", kProtected};
        for (const Command& given : {Command{.input = longLine}, Command{.inputFile = "/dev/zero"}}) {
            Command attempt = given;
            attempt.arguments = arguments;
            attempt.boundedCost = true;
            attempt.program = program;
            const Outcome outcome = run(attempt);
            EXPECT_EQ(exitCode(outcome), 1) << program << ' ' << outcome.status;
            EXPECT_NE(outcome.err.find("The password line on standard input is longer than 1024 bytes."), std::string::npos)
                << program << ' ' << outcome.err;
        }
        // The right password opens the database within the same bounds.
        Command right{.arguments = arguments, .input = "password\r\n", .boundedCost = true, .program = program};
        const Outcome opened = run(right);
        EXPECT_EQ(exitCode(opened), 0) << program << ' ' << opened.err;
        EXPECT_FALSE(opened.out.empty()) << program;
    }
}

} // namespace
