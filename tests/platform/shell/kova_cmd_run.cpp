/*
 * Forks a child that sends its output to files and becomes kova-cmd, while the parent waits and
 * then reads those files back; a second helper writes the batch for such a run.
 */
#include "kova_cmd_run.h"
#include "support/built_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace kova::test {

namespace {
constexpr uid_t kNobody = 65534;
}

Result runKovaCmd(const ScratchDrive& drive, const std::vector<std::string>& arguments, bool asNobody)
{
    const fs::path cwd = drive.work() / "cwd";
    const fs::path outPath = drive.work() / "stdout";
    const fs::path errPath = drive.work() / "stderr";
    fs::create_directories(cwd);
    std::vector<std::string> words = {builtProgram("kova-cmd")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers borrow the strings in words, which must not change before execv.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0)
            _exit(127);
        // The files are already open with the caller's rights; the group changes first, since
        // setuid gives up the right to change it.
        if (asNobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(127);
        alarm(60);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Result result;
    int status = 0;
    // A failed fork or a child ended by a signal, such as the alarm's, leaves status at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

void writeSearchBatch(const ScratchDrive& drive, const std::string& pattern)
{
    // The pattern goes in unescaped, so a line break in it starts another batch line.
    writeFile(drive.root() / "KOVA_DIR.BAT", "@echo on\r\nrem KOVA_DIR.BAT\r\nC:\r\nDIR " + pattern
                                                           + " /S/V/O-D >C:\\KOVA_DIR.DIR\r\nEXIT\r\n");
}

} // namespace kova::test
