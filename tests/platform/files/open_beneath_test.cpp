// Files that a database names are opened beneath a folder: symbolic links that stay beneath it
// are followed, those that leave it, loop or reach into /proc are refused. Every case is answered
// by the system's look-up (openat2), by the walk one name at a time, and by the system's look-up
// where openat2 is forbidden (a sandbox), and all three must agree. The costly cases run in a
// child process under a limit of CPU time, so that a regression fails instead of hanging.

#include "platform/files/open_beneath.h"
#include "platform/files/windows_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kova::files::Beneath;
using kova::files::OwnFile;
using kova::files::Resolver;

namespace {

// How a case is looked up.
enum class Way { Kernel, Walk, KernelWithoutOpenat2 };

const char* nameOf(Way way)
{
    switch (way) {
    case Way::Kernel:
        return "openat2";
    case Way::Walk:
        return "walk";
    case Way::KernelWithoutOpenat2:
        return "openat2 forbidden";
    }
    return "";
}

// Makes openat2 fail with ENOSYS in this process from now on, as a sandbox or a kernel before
// 5.6 does.
bool forbidOpenat2()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// What `work` returns when run in a child process with `way`'s conditions and at most
// `cpuSeconds` of CPU time; the reason when it fails.
std::string inChild(Way way, int cpuSeconds, const std::function<std::string(Resolver)>& work)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds)};
        ::setrlimit(RLIMIT_CPU, &cpu);
        std::string result;
        if (way == Way::KernelWithoutOpenat2 && !forbidOpenat2())
            result = "cannot forbid openat2";
        else
            result = work(way == Way::Walk ? Resolver::Walk : Resolver::Kernel);
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t n = ::write(pipe[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        output += "the child ended with status " + std::to_string(status);
    return output;
}

// What a look-up came to, as a case expects it: "opened FILE" (FILE relative to `base`, found by
// its identity), "missing", "outside" or "refused".
std::string outcome(const Beneath& found, const fs::path& base, const std::string& expectedFile)
{
    switch (found.outcome) {
    case Beneath::Outcome::Opened: {
        struct stat opened {}, expected {};
        if (::fstat(found.file.get(), &opened) != 0 || ::stat((base / expectedFile).c_str(), &expected) != 0
            || opened.st_dev != expected.st_dev || opened.st_ino != expected.st_ino)
            return "opened another file than " + expectedFile;
        return "opened " + expectedFile;
    }
    case Beneath::Outcome::Missing:
        return "missing";
    case Beneath::Outcome::Outside:
        return "outside";
    case Beneath::Outcome::Refused:
        return "refused";
    }
    return "";
}

// The names of Windows path `path` on a drive.
std::vector<std::string> names(const std::string& path)
{
    return kova::files::splitDrivePath("X:" + path)->names;
}

Beneath lookUp(const fs::path& folder, const std::string& path, Resolver how)
{
    const OwnFile opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!opened)
        throw std::runtime_error("cannot open " + folder.string());
    return kova::files::openBeneath(opened.get(), names(path), how);
}

// `path` as a case shows it: a long one by its start and its number of names.
std::string label(const std::string& path)
{
    if (path.size() <= 60)
        return path;
    return path.substr(0, 20) + "... (" + std::to_string(names(path).size()) + " names)";
}

std::string repeated(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// A fresh folder `base` with the drive's folder in it, and a folder next to it:
//   drive/Data/Sales.mdb, drive/Data/Twin/, drive/Data/TWIN/
//   drive/dosdevices/z: -> /            (a Wine prefix)
//   drive/inside -> Data, drive/toFolder -> Data/, drive/deep/sub/back -> ../../Data/Sales.mdb
//   drive/escape -> ../outside, drive/climb -> Data/../../outside/far.mdb
//   drive/absolute -> BASE/drive/Data   (absolute, though it points beneath)
//   drive/X11 -> .                      (as /usr/bin/X11)
//   drive/dangling -> nothing, drive/notFolder -> Data/Sales.mdb/
//   drive/fifo (a FIFO)
//   outside/far.mdb
class OpenBeneathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kova-beneath-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        drive = base / "drive";
        fs::create_directories(drive / "Data" / "Twin");
        fs::create_directories(drive / "Data" / "TWIN");
        fs::create_directories(drive / "dosdevices");
        fs::create_directories(drive / "deep" / "sub");
        fs::create_directories(base / "outside");
        std::ofstream(drive / "Data" / "Sales.mdb") << "sales";
        std::ofstream(base / "outside" / "far.mdb") << "far";
        fs::create_symlink("/", drive / "dosdevices" / "z:");
        fs::create_symlink("Data", drive / "inside");
        fs::create_symlink("Data/", drive / "toFolder");
        fs::create_symlink("../../Data/Sales.mdb", drive / "deep" / "sub" / "back");
        fs::create_symlink("../outside", drive / "escape");
        fs::create_symlink("Data/../../outside/far.mdb", drive / "climb");
        fs::create_symlink(drive / "Data", drive / "absolute");
        fs::create_symlink(".", drive / "X11");
        fs::create_symlink("nothing", drive / "dangling");
        fs::create_symlink("Data/Sales.mdb/", drive / "notFolder");
        ASSERT_EQ(::mkfifo((drive / "fifo").c_str(), 0600), 0);
    }

    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(base, error);
    }

    fs::path base;
    fs::path drive;
};

TEST_F(OpenBeneathTest, FollowsOnlyLinksThatStayBeneathTheFolder)
{
    struct Case {
        std::string path; // a Windows path on the drive, without its letter
        std::string result;
    };
    const std::string sales = "opened drive/Data/Sales.mdb";
    const std::vector<Case> cases = {
        {"\\Data\\Sales.mdb", sales},
        {"\\DATA\\sales.MDB", sales},
        {"\\..\\..\\Data\\.\\Sales.mdb", sales},
        {"\\Data\\Nothing.mdb", "missing"},
        {"\\Data\\twin\\x", "missing"},                   // two entries match
        {"\\Data", "missing"},                            // a folder
        {"\\Data\\Sales.mdb\\x", "missing"},
        {"\\fifo", "missing"},                            // not waited on
        {"\\dangling", "missing"},
        {"\\notFolder", "missing"},                       // a link's `/` asks for a folder
        // Links that stay beneath the folder, in any letter case after them.
        {"\\inside\\Sales.mdb", sales},
        {"\\inside\\SALES.MDB", sales},
        {"\\toFolder\\Sales.mdb", sales},
        {"\\Deep\\SUB\\back", sales},
        {"\\" + repeated("X11\\", kova::files::kMaxPathLinks) + "Data\\Sales.mdb", sales},
        {"\\" + repeated("x11\\", kova::files::kMaxPathLinks) + "Data\\Sales.mdb", sales},
        // Links that leave it, even to come back, or that go round too often.
        {"\\dosdevices\\z:" + (base / "outside" / "far.mdb").string(), "outside"},
        {"\\dosdevices\\Z:" + (drive / "Data" / "Sales.mdb").string(), "outside"},
        {"\\escape\\far.mdb", "outside"},
        {"\\climb", "outside"},
        {"\\absolute\\Sales.mdb", "outside"},
        {"\\" + repeated("X11\\", kova::files::kMaxPathLinks + 1) + "Data\\Sales.mdb", "refused"},
        {"\\" + repeated("x11\\", kova::files::kMaxPathLinks + 1) + "Data\\Sales.mdb", "refused"},
        {"\\" + repeated("X11\\", 256) + "nothing.mdb", "refused"},
    };
    std::string expected;
    for (const Case& c : cases)
        expected += label(c.path) + ": " + c.result + "\n";
    const auto answers = [&](Resolver how) {
        std::string text;
        for (const Case& c : cases) {
            const std::string file = c.result.starts_with("opened ") ? c.result.substr(7) : "";
            text += label(c.path) + ": " + outcome(lookUp(drive, c.path, how), base, file) + "\n";
        }
        return text;
    };
    for (Way way : {Way::Kernel, Way::Walk, Way::KernelWithoutOpenat2}) {
        SCOPED_TRACE(nameOf(way));
        EXPECT_EQ(inChild(way, 10, answers), expected);
    }
}

// The database's own folder as the folder: only what lies beneath it.
TEST_F(OpenBeneathTest, TheFileNextToADatabaseStaysInItsFolder)
{
    fs::create_symlink("../outside/far.mdb", drive / "Data" / "far.mdb");
    fs::create_symlink("Sales.mdb", drive / "Data" / "copy.mdb");
    for (Way way : {Way::Kernel, Way::Walk}) {
        SCOPED_TRACE(nameOf(way));
        const Resolver how = way == Way::Walk ? Resolver::Walk : Resolver::Kernel;
        EXPECT_EQ(outcome(lookUp(drive / "Data", "far.mdb", how), base, ""), "outside");
        EXPECT_EQ(outcome(lookUp(drive / "Data", "COPY.MDB", how), base, "drive/Data/Sales.mdb"),
                  "opened drive/Data/Sales.mdb");
        EXPECT_EQ(outcome(lookUp(drive / "Data", "sales.mdb", how), base, "drive/Data/Sales.mdb"),
                  "opened drive/Data/Sales.mdb");
    }
}

// The names as found are returned: the path that a message shows for the file.
TEST_F(OpenBeneathTest, GivesThePathAsFound)
{
    for (Resolver how : {Resolver::Kernel, Resolver::Walk}) {
        EXPECT_EQ(lookUp(drive, "\\inside\\sales.mdb", how).relative, fs::path("inside/Sales.mdb"));
        EXPECT_EQ(lookUp(drive, "\\X11\\data\\SALES.MDB", how).relative, fs::path("X11/Data/Sales.mdb"));
    }
}

// A drive mapped to / reaches /proc, whose links name open files and other programs' folders,
// and whose files are no databases: all of it is refused.
TEST_F(OpenBeneathTest, ProcIsRefused)
{
    const std::vector<std::string> paths = {
        "\\proc\\self\\fd\\0",
        "\\proc\\self\\cwd" + drive.string() + "\\Data\\Sales.mdb",
        "\\proc\\self\\root" + drive.string() + "\\Data\\Sales.mdb",
        "\\proc\\self\\status",
        "\\proc\\version",
        "\\PROC\\Version",
    };
    const auto answers = [&](Resolver how) {
        std::string text;
        for (const std::string& path : paths)
            text += path + ": " + outcome(lookUp("/", path, how), base, "") + "\n";
        return text;
    };
    std::string expected;
    for (const std::string& path : paths)
        expected += path + ": refused\n";
    for (Way way : {Way::Kernel, Way::Walk, Way::KernelWithoutOpenat2}) {
        SCOPED_TRACE(nameOf(way));
        EXPECT_EQ(inChild(way, 10, answers), expected);
    }
}

} // namespace
