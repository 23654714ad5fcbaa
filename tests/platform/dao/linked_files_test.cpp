// Crafted linked tables: what following them costs and where they may lead. Files come from the
// test database generator; the costly cases run in a child process under limits of memory
// (address space) and file descriptors, and report back what a listing shows.

#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/open_files.h"
#include "platform/dao/workspace.h"

#include "generator.h"


#include "support/limits.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


namespace {

namespace fs = std::filesystem;
namespace gen = kova::generator;
namespace dao = kova::dao;

// Sets an environment variable (or unsets it) while the object lives.
class Variable {
public:
    Variable(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            saved_ = old;
        set(value);
    }
    ~Variable() { set(saved_); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> saved_;
};

// The table every link points at: a few records with a memo on LVAL pages.
gen::TableDescription dataTable()
{
    gen::TableDescription data{"Data", {{"Id", gen::ColumnKind::Long}, {"Name", gen::ColumnKind::Text, 40},
                                        {"Notes", gen::ColumnKind::Memo}}};
    data.rows = 40;
    data.seed = 3;
    data.memoLength = 3000;
    return data;
}

// `count` links named L0000... whose targets take turns through `targets`, all to `table`.
std::vector<gen::LinkDescription> links(std::size_t count, const std::vector<std::string>& targets,
                                        const std::string& table = "Data")
{
    std::vector<gen::LinkDescription> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        name = "L" + std::string(4 - std::min<std::size_t>(4, name.size()), '0') + name;
        out.push_back({name, targets[i % targets.size()], table});
    }
    return out;
}

// Every user table of the database as kova-list shows it: "count" or "error N", and for a table
// with records whether its first record equals that of table Data ("same" / "differs").
std::map<std::string, std::string> listing(const std::string& path)
{
    std::map<std::string, std::string> out;
    auto database = dao::DBEngine::workspace(0).openDatabase(path);
    dao::DataControl control;
    control.databaseName = path;
    std::optional<std::vector<kova::jet::Value>> reference;
    for (int i = 0; i < database->tableDefCount(); ++i) {
        dao::TableDef& table = database->tableDef(i);
        if (table.attributes() & dao::kSystemObject)
            continue;
        try {
            control.recordSource = table.name();
            control.refresh();
            dao::Recordset& records = control.recordset();
            std::string text = std::to_string(records.recordCount());
            if (!records.eof()) {
                std::vector<kova::jet::Value> first;
                for (int f = 0; f < records.fieldCount(); ++f)
                    first.push_back(records.field(f).value);
                if (!reference)
                    reference = first;
                text += first == *reference ? " same" : " differs";
            }
            out[table.name()] = text;
        } catch (const dao::DaoError& e) {
            out[table.name()] = "error " + std::to_string(e.number());
        }
    }
    return out;
}

struct ChildRun {
    bool ok = false;
    std::string output; // what `work` returned, or the reason it failed
};

// Runs `work` in a child process that keeps only its standard streams, may open `spareFiles`
// more descriptors, use `cpuSeconds` of CPU time and, outside AddressSanitizer builds, map
// `spareBytes` more address space than it holds at the start.
ChildRun runLimited(int spareFiles, std::size_t spareBytes, const std::function<std::string()>& work,
                    int cpuSeconds = 60)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {false, "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        constexpr int kReport = 3; // the pipe's end, after the standard streams
        ::dup2(pipe[1], kReport);
        ::close_range(kReport + 1, ~0u, 0);
        std::string result;
        bool ok = false;
        try {
            const rlimit files{static_cast<rlim_t>(kReport + 1 + spareFiles), static_cast<rlim_t>(kReport + 1 + spareFiles)};
            ::setrlimit(RLIMIT_NOFILE, &files);
            kova::test::limitCost(cpuSeconds, spareBytes);
            result = work();
            ok = true;
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        }
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t n = ::write(kReport, result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipe[1]);
    ChildRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok && run.output.empty())
        run.output = "the child ended with status " + std::to_string(status);
    return run;
}

// How many tables show each result, one line each ("40 same: 1001"), for a child to report.
std::string listingSummary(const std::string& path)
{
    std::map<std::string, int> tables;
    for (const auto& [name, result] : listing(path))
        ++tables[result];
    std::string text;
    for (const auto& [result, count] : tables)
        text += result + ": " + std::to_string(count) + "\n";
    return text;
}

constexpr std::size_t kSpareMemory = 256u << 20;
#ifdef KOVA_ASAN
constexpr int kCpuSeconds = 100; // the sanitizers make reading some ten times slower
#else
constexpr int kCpuSeconds = 10;
#endif

// A database whose thousand linked tables all point at the database itself, by its own name
// through the drive mapping or next to it, in any letter case, and by the name it was opened
// with (/proc/self/fd/N, /dev/fd/N): every link reads the open database, so the listing takes no
// file descriptor and little memory, and every link shows Data's records.
TEST(LinkedFiles, LinksToTheDatabaseItselfReadTheOpenDatabase)
{
    constexpr std::size_t kLinks = 1000;
    constexpr int kFd = 12; // the descriptor the child opens the database on, for /proc/self/fd/N
    struct Case {
        const char* name;
        std::vector<std::string> targets;
        bool byDescriptor; // the database is opened as /proc/self/fd/N
    };
    const Case cases[] = {
        {"by its name", {"C:\\self.mdb", "C:\\SELF.MDB", "Q:\\elsewhere\\Self.mdb", "\\\\server\\share\\self.mdb",
                          "/elsewhere/self.mdb"},
         false},
        {"by its descriptor", {"/proc/self/fd/12", "/dev/fd/12", "C:\\12", "\\\\server\\share\\12"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kova::test::ScratchFolder dir;
        const fs::path file = dir.path() / "self.mdb";
        gen::writeDatabase({{dataTable()}, links(kLinks, c.targets)}, file);
        Variable driveC("KOVA_DRIVE_C", dir.path().string());
        Variable driveQ("KOVA_DRIVE_Q", std::nullopt);

        const ChildRun run = runLimited(10, kSpareMemory, [&] {
            std::string path = file.string();
            if (c.byDescriptor) {
                const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::dup2(fd, kFd) != kFd)
                    throw std::runtime_error("cannot open the database on descriptor " + std::to_string(kFd));
                ::close(fd);
                path = "/proc/self/fd/" + std::to_string(kFd);
            }
            return listingSummary(path);
        });
        ASSERT_TRUE(run.ok) << run.output;
        EXPECT_EQ(run.output, "40 same: " + std::to_string(kLinks + 1) + "\n"); // Data and every link
    }
}

// Two thousand links to one other file, under several names (mapped drive, letter case, `..`
// at the drive's root, the same-folder fallback): the file is opened once.
TEST(LinkedFiles, ManyLinksToOneFileOpenItOnce)
{
    constexpr std::size_t kLinks = 2000;
    kova::test::ScratchFolder dir;
    gen::writeDatabase({{dataTable()}}, dir.path() / "other.mdb");
    const fs::path file = dir.path() / "links.mdb";
    gen::writeDatabase({{}, links(kLinks, {"C:\\other.mdb", "c:\\OTHER.mdb", "C:\\..\\..\\.\\other.mdb",
                                           "Q:\\gone\\other.mdb", "\\\\server\\share\\Other.MDB"})},
                       file);
    Variable driveC("KOVA_DRIVE_C", dir.path().string());
    Variable driveQ("KOVA_DRIVE_Q", std::nullopt);

    // The listing opens the database twice (the list and the data control), each with its link.
    // Every link reads the other file's memos again, all through its one open copy: once that
    // copy's records have reached 16 times its size through pointers, the links left fail with
    // that bound's error ("damaged", 3049) and no other.
    const ChildRun run = runLimited(8, kSpareMemory, [&] { return listingSummary(file.string()); });
    ASSERT_TRUE(run.ok) << run.output;
    std::size_t same = 0;
    std::size_t bounded = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str(), "40 same: %zu\nerror 3049: %zu\n", &same, &bounded), 2) << run.output;
    EXPECT_GT(same, 100u);
    EXPECT_EQ(same + bounded, kLinks);
}

// Links to more files than a database may open, or to more paths than it may look for: each
// table past the bound fails on its own with "cannot open any more databases", the others read.
TEST(LinkedFiles, LinksToMoreFilesThanTheBoundFailOneByOne)
{
    constexpr std::size_t kFiles = dao::OpenFiles::kMaxLinkedFiles + 3;
    kova::test::ScratchFolder dir;
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string name = "other" + std::to_string(i) + ".mdb";
        gen::writeDatabase({{dataTable()}}, dir.path() / name);
        targets.push_back("C:\\" + name);
    }
    const fs::path file = dir.path() / "links.mdb";
    gen::writeDatabase({{}, links(kFiles, targets)}, file);
    Variable driveC("KOVA_DRIVE_C", dir.path().string());

    EXPECT_EQ(listingSummary(file.string()),
              "40 same: " + std::to_string(dao::OpenFiles::kMaxLinkedFiles) + "\nerror 3048: 3\n");

    // Each different path costs a look-up, found or not: past the bound, none is made.
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < dao::OpenFiles::kMaxLinkPaths + 5; ++i)
        missing.push_back("C:\\missing" + std::to_string(i) + ".mdb");
    const fs::path lost = dir.path() / "lost.mdb";
    gen::writeDatabase({{}, links(missing.size(), missing)}, lost);
    EXPECT_EQ(listingSummary(lost.string()),
              "error 3024: " + std::to_string(dao::OpenFiles::kMaxLinkPaths) + "\nerror 3048: 5\n");
}

// A link whose target is a link itself fails, whether it is in another file or in the database
// itself; a link to a table that is not there fails too, and the others read.
TEST(LinkedFiles, LinksAreFollowedOneLevelOnly)
{
    kova::test::ScratchFolder dir;
    gen::writeDatabase({{dataTable()}, {{"Onward", "C:\\self.mdb", "Data"}}}, dir.path() / "other.mdb");
    const fs::path file = dir.path() / "self.mdb";
    gen::writeDatabase({{dataTable()},
                        {{"Direct", "C:\\other.mdb", "DATA"},
                         {"Through other", "C:\\other.mdb", "Onward"},
                         {"Through itself", "C:\\self.mdb", "Direct"},
                         {"To itself", "C:\\self.mdb", "To itself"},
                         {"Missing", "C:\\other.mdb", "Nothing"}}},
                       file);
    Variable driveC("KOVA_DRIVE_C", dir.path().string());

    const std::map<std::string, std::string> expected = {
        {"Data", "40 same"},           {"Direct", "40 same"},          {"Missing", "error 3078"},
        {"Through itself", "error 3078"}, {"Through other", "error 3078"}, {"To itself", "error 3078"},
    };
    EXPECT_EQ(listing(file.string()), expected);

    auto database = dao::DBEngine::workspace(0).openDatabase(file.string());
    try {
        database->tableDef("Through other").fields();
        ADD_FAILURE() << "a link to a link was followed";
    } catch (const dao::DaoError& e) {
        EXPECT_NE(e.description().find("one level only"), std::string::npos) << e.description();
    }
}

// Link paths go through the drive mapping only: a native path or a UNC path is never looked up
// as it stands (nor as a path on drive C), even where a file is there; the file of the same name
// next to the database is taken instead.
TEST(LinkedFiles, PathsGoThroughTheDriveMappingOnly)
{
    kova::test::ScratchFolder linking, elsewhere, driveC;
    const fs::path outside = elsewhere.path() / "far.mdb";
    gen::writeDatabase({{dataTable()}}, outside);
    fs::create_directories(driveC.path() / "server" / "share");
    fs::copy_file(outside, driveC.path() / "server" / "share" / "far.mdb");
    fs::create_directories(driveC.path() / "db");
    fs::copy_file(outside, driveC.path() / "db" / "far.mdb");
    Variable mapC("KOVA_DRIVE_C", driveC.path().string());

    struct Case {
        std::string target;
        bool nextToDatabase; // a copy of the file lies next to the linking database
        const char* result;
    };
    const Case cases[] = {
        {"C:\\db\\far.mdb", false, "40 same"},
        {"\\db\\FAR.MDB", false, "40 same"},
        {outside.string(), false, "error 3024"},
        {outside.string(), true, "40 same"},
        {"\\\\server\\share\\far.mdb", false, "error 3024"},
        {"//server/share/far.mdb", false, "error 3024"},
        {"\\\\server\\share\\far.mdb", true, "40 same"},
        {"server\\share\\far.mdb", false, "error 3024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + (c.nextToDatabase ? ", a copy next to the database" : ""));
        kova::test::ScratchFolder dir;
        const fs::path file = dir.path() / "links.mdb";
        gen::writeDatabase({{}, {{"Link", c.target, "Data"}}}, file);
        if (c.nextToDatabase)
            fs::copy_file(outside, dir.path() / "far.mdb");
        const std::map<std::string, std::string> expected = {{"Link", c.result}};
        EXPECT_EQ(listing(file.string()), expected);
    }
}

// Link paths stay beneath the drive's folder, and the file next to the database beneath the
// database's folder: symbolic links that stay there are followed, those that leave are refused
// with the reason ("invalid path", 3044) and nothing is opened.
TEST(LinkedFiles, PathsStayBeneathTheirFolder)
{
    kova::test::ScratchFolder elsewhere, driveC;
    const fs::path outside = elsewhere.path() / "far.mdb";
    gen::writeDatabase({{dataTable()}}, outside);
    fs::create_directories(driveC.path() / "db");
    fs::copy_file(outside, driveC.path() / "db" / "far.mdb");
    fs::create_directories(driveC.path() / ".wine" / "dosdevices");
    fs::create_symlink("/", driveC.path() / ".wine" / "dosdevices" / "z:");
    fs::create_symlink("db", driveC.path() / "inside");
    fs::create_symlink(elsewhere.path(), driveC.path() / "escape");
    Variable mapC("KOVA_DRIVE_C", driveC.path().string());
    Variable driveQ("KOVA_DRIVE_Q", std::nullopt);

    struct Case {
        std::string target;
        std::optional<fs::path> nextToDatabase; // what far.mdb next to the linking database links to
        const char* result;
    };
    const Case cases[] = {
        {"C:\\inside\\far.mdb", std::nullopt, "40 same"},
        {"C:\\DB\\..\\Inside\\FAR.MDB", std::nullopt, "40 same"},
        {"C:\\.wine\\dosdevices\\z:" + outside.string(), std::nullopt, "error 3044"},
        {"C:\\escape\\far.mdb", std::nullopt, "error 3044"},
        {"C:\\escape\\far.mdb", driveC.path() / "db" / "far.mdb", "error 3044"}, // no fallback then
        {"Q:\\gone\\far.mdb", outside, "error 3044"},
        {"Q:\\gone\\far.mdb", "sub/../far-copy.mdb", "40 same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target
                     + (c.nextToDatabase ? ", next to the database a link to " + c.nextToDatabase->string() : ""));
        kova::test::ScratchFolder dir;
        const fs::path file = dir.path() / "links.mdb";
        gen::writeDatabase({{}, {{"Link", c.target, "Data"}}}, file);
        fs::create_directory(dir.path() / "sub");
        fs::copy_file(outside, dir.path() / "far-copy.mdb");
        if (c.nextToDatabase)
            fs::create_symlink(*c.nextToDatabase, dir.path() / "far.mdb");
        const std::map<std::string, std::string> expected = {{"Link", c.result}};
        EXPECT_EQ(listing(file.string()), expected);
    }

    kova::test::ScratchFolder dir;
    const fs::path file = dir.path() / "links.mdb";
    gen::writeDatabase({{}, {{"Link", "C:\\escape\\far.mdb", "Data"}}}, file);
    try {
        dao::DBEngine::workspace(0).openDatabase(file.string())->tableDef("Link").fields();
        ADD_FAILURE() << "a link leaving the drive was followed";
    } catch (const dao::DaoError& e) {
        EXPECT_EQ(e.description(), "The path 'C:\\escape\\far.mdb' that the linked table uses leads outside "
                                   "drive C: through a symbolic link; it is not followed.");
    }
}

// Links whose paths go round a folder link to its own folder (as /usr/bin/X11 -> .), hundreds of
// times each: each is refused after the system's 40 links. In another letter case each round
// needs the folder's entries, and the folder is read once per path, not once per round: reading
// its 5000 entries 40 times for each of 256 paths would take more than the time given.
TEST(LinkedFiles, LoopsOfFolderLinksAreRefusedQuickly)
{
    constexpr std::size_t kLinks = 256;
    kova::test::ScratchFolder driveC, dir;
    fs::create_symlink(".", driveC.path() / "X11");
    for (int i = 0; i < 5000; ++i)
        std::ofstream(driveC.path() / ("entry" + std::to_string(i)));
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < kLinks; ++i) {
        std::string target = "C:";
        for (std::size_t k = 0; k < 256 + i; ++k)
            target += i % 2 == 0 ? "\\X11" : "\\x11";
        targets.push_back(target + "\\far.mdb");
    }
    const fs::path file = dir.path() / "loops.mdb";
    gen::writeDatabase({{}, links(kLinks, targets)}, file);
    Variable mapC("KOVA_DRIVE_C", driveC.path().string());

    const ChildRun run = runLimited(8, kSpareMemory, [&] { return listingSummary(file.string()); }, kCpuSeconds);
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(run.output, "error 3044: " + std::to_string(kLinks) + "\n");
}

} // namespace
