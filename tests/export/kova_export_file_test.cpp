// kova-export's target file and its terminal, through the real executables and generated files:
// the mode of the file written, the database's own files that are never replaced, equal field
// names, values on a terminal, and the password line (of kova-list too).

#include "export_run.h"
#include "generated_file.h"
#include "support/built_program.h"
#include "support/limits.h"
#include "support/scratch.h"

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

using namespace kova::exporting::test;
using namespace kova::test;
using kova::generator::ColumnDescription;
using kova::generator::ColumnKind;
using kova::generator::TableDescription;
namespace fs = std::filesystem;

const std::string kProtected = std::string(KOVA_FIXTURES) + "/real/protected/mdbreader-password-V2003_with-password.mdb";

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
    const char* program = builtProgram("kova-export"); // before the fork: the child only calls exec
    const pid_t pid = ::forkpty(&terminal, nullptr, &raw, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(program, program, file.path().c_str(), "T", static_cast<char*>(nullptr));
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
    for (const char* program : {builtProgram("kova-export"), builtProgram("kova-list")}) {
        const std::vector<std::string> arguments = program == std::string(builtProgram("kova-export"))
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
