/*
 * Starts a program as a child process and gathers what it wrote and how it ended, over plain files
 * or on a pseudo-terminal. With files, start ties the child's streams to names in a scratch folder
 * and finish waits and reads them back, so both need the same folder and it must outlive the
 * child. On a terminal, one loop reads the output and also stops and resumes the child by signals.
 * The probes for temporary files let a caller see how far a running program has got.
 */
#include "export_run.h"

#include "generated_file.h"
#include "support/limits.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using kova::generator::ColumnKind;
using kova::generator::TableDescription;
using kova::test::readFile;
using kova::test::ScratchFolder;

namespace kova::exporting::test {

// Returns while the child still runs; the caller has to reap the pid. An exit code of 127 means
// the exec failed.
pid_t start(const Command& run, const ScratchFolder& io)
{
    const fs::path in = run.inputFile.empty() ? io.path() / "in" : fs::path(run.inputFile);
    // The temporary stream closes at the end of the statement, so the whole input is on disk
    // before the fork.
    if (run.inputFile.empty())
        std::ofstream(in, std::ios::binary) << run.input;
    // These pointers borrow the strings of the command and are gathered before the fork, which
    // leaves the child little but system calls to make.
    std::vector<char*> argv{const_cast<char*>(run.program)};
    for (const std::string& argument : run.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string out = run.outputFile.empty() ? (io.path() / "out").string() : run.outputFile;
    const std::string err = (io.path() / "err").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(in.c_str(), O_RDONLY), 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        // An ignored signal stays ignored across exec, so the child would otherwise inherit that
        // from the test process.
        for (const int signal : kEndingSignals)
            ::signal(signal, SIG_DFL);
        // The mask of blocked signals survives exec as well.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (run.fileSize != 0) {
            const rlimit size{run.fileSize, run.fileSize};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        if (run.boundedCost) {
            // Seconds of processor time, not elapsed time: a child that sleeps or waits does not
            // use them up.
            const rlimit cpu{10, 10};
            ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef KOVA_ASAN
            // 256 MiB of address space; AddressSanitizer reserves far more than that for its
            // shadow memory.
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

// -1 stands for an end by a signal and cannot be mistaken for an exit code, which is 0 to 255.
int exitCode(const Outcome& outcome)
{
    return WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
}

// Without a target both output streams arrive in err, and the first output triggers the hold. With
// one, standard output is discarded and a non-empty temporary file in that folder triggers it.
TerminalRun onTerminal(const char* program, const std::vector<std::string>& arguments, const ScratchFolder* target)
{
    // Longer than the second of quiet before a line of progress, with room to spare.
    constexpr auto kHold = std::chrono::milliseconds(1300);
    int master = -1;
    int slave = -1;
    termios raw{};
    // Raw mode keeps the terminal from turning "\n" into "\r\n", so the bytes arrive as the
    // program wrote them.
    cfmakeraw(&raw);
    winsize size{.ws_row = 24, .ws_col = 200, .ws_xpixel = 0, .ws_ypixel = 0};
    if (::openpty(&master, &slave, nullptr, &raw, &size) != 0)
        return {};
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(target ? ::open("/dev/null", O_WRONLY) : slave, 1);
        ::dup2(slave, 2);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    ::close(slave);

    // Read until the far end closes (EIO), looking for the sign that the program works meanwhile:
    // every millisecond until it is held, then once the hold is over.
    TerminalRun run;
    enum class Hold { Waiting, Held, Over } hold = Hold::Waiting;
    std::chrono::steady_clock::time_point resume{};
    char buffer[4096];
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (hold == Hold::Waiting && (target ? writesTemporaryFile(*target) : !run.err.empty())) {
            ::kill(pid, SIGSTOP);
            hold = Hold::Held;
            resume = now + kHold;
        }
        if (hold == Hold::Held && now >= resume) {
            ::kill(pid, SIGCONT);
            hold = Hold::Over;
        }
        // -1 waits without limit, right once the hold is over. The rest of a hold is rounded up:
        // 0.4 ms cut to 0 would make the loop spin until the resume time.
        int timeout = -1;
        if (hold == Hold::Waiting)
            timeout = 1;
        else if (hold == Hold::Held)
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(resume - now).count());
        pollfd ready{.fd = master, .events = POLLIN, .revents = 0};
        const int polled = ::poll(&ready, 1, timeout);
        if (polled == 0 || (polled < 0 && errno == EINTR))
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            run.err.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the program's end closed the terminal's far end
    }
    ::close(master);
    if (hold == Hold::Held)
        ::kill(pid, SIGCONT); // a program that closed the terminal itself is not left stopped
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Drops each stretch from a carriage return to an erase-to-end-of-line on the same line:
// "\rabc\x1b[Kdone\n" becomes "done\n". A carriage return with no such erase after it stays.
std::string withoutProgress(const std::string& err)
{
    static const std::regex progress("\r[^\r\n]*\x1b\\[K");
    return std::regex_replace(err, progress, "");
}

// Generated on the first call and shared by later callers in the process, so a test must not
// change it.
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

bool holdsTemporaryFile(const ScratchFolder& folder)
{
    for (const std::string& name : folder.names())
        if (name.starts_with(".kova-"))
            return true;
    return false;
}

bool writesTemporaryFile(const ScratchFolder& folder)
{
    for (const std::string& name : folder.names()) {
        std::error_code error;
        // The file can be renamed or removed between the listing and this call. The size returned
        // on an error is the largest value, so the error has to be checked too.
        if (name.starts_with(".kova-") && fs::file_size(folder / name, error) > 0 && !error)
            return true;
    }
    return false;
}

// True means the child has been reaped here, so its pid must not go to finish afterwards. False
// means a temporary file appeared, even an empty one, or 60 seconds passed; the child then still
// has to be waited for.
bool endsBeforeWriting(pid_t pid, const ScratchFolder& folder)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (!holdsTemporaryFile(folder) && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace kova::exporting::test
