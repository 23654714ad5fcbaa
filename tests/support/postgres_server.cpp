#include "support/postgres_server.h"

#include "convert/pg_connection.h"

#include <libpq-fe.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace kova::test {

namespace {

constexpr const char* kFolderPrefix = "kova-pg-";
// Before the name of an abandoned folder while one program removes it: outside kFolderPrefix.
constexpr const char* kClaimedPrefix = "kova-gone-";
constexpr const char* kPort = "5432";
constexpr const char* kSuperuser = "kova";
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kStopLimit = std::chrono::seconds(60);

// The account the server's programs run as: this one, or "nobody" for root.
struct Account {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

Account serverAccount()
{
    if (::geteuid() != 0)
        return {};
    // The record lives in static storage that a later lookup may overwrite, so the two ids are
    // copied out at once.
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        throw std::runtime_error("PostgreSQL refuses to run as root, and there is no account \"nobody\" to run it as");
    return {true, nobody->pw_uid, nobody->pw_gid};
}

// In a child after fork: output to `log`, no input, and the server's account. Ends the child on
// a failure, which the parent sees as its exit status.
void prepareChild(const Account& account, const fs::path& log)
{
    // The log is opened before the change of account, so it works even where the new account could
    // not open it. O_CLOEXEC closes these two descriptors at exec, while the copies dup2 makes on
    // 0, 1 and 2 stay open.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
        ::_exit(125);
    // The groups must go first: after setuid the process no longer has the privilege to change
    // them. Exit status 126 marks a failure here, 125 one of the redirection and 127 one of execv.
    if (account.change && (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
        ::_exit(126);
}

// The pointers lead into the caller's strings, which must stay alive and unchanged until execv.
// The closing null is how execv finds the end. Callers build the array before they fork, so the
// child has no memory to allocate for it.
std::vector<char*> argv(std::vector<std::string>& arguments)
{
    std::vector<char*> result;
    for (std::string& argument : arguments)
        result.push_back(argument.data());
    result.push_back(nullptr);
    return result;
}

std::string tail(const fs::path& log)
{
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    // A log of 5000 bytes gives its last 2000, and one that cannot be opened gives an empty text.
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// Runs a server program to its end; raises its failure with its output.
void run(std::vector<std::string> arguments, const Account& account, const fs::path& log)
{
    std::vector<char*> args = argv(arguments);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot start " + arguments.front());
    if (child == 0) {
        prepareChild(account, log);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait, which then has to be taken up again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The message shows the raw wait status, in which the exit code is shifted by eight bits: a
    // failed execv, exit code 127, reads as 32512.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments.front() + " failed (status " + std::to_string(status) + "): " + tail(log));
}

pid_t pidIn(const fs::path& file)
{
    std::ifstream in(file);
    long pid = 0;
    // A missing file or one that does not start with a number gives 0, which processRuns reports
    // as not running.
    return in >> pid ? static_cast<pid_t>(pid) : 0;
}

// A value in a libpq connection string, quoted.
std::string connectionValue(const std::string& value)
{
    // Inside the quotes a quote or backslash needs a backslash before it: a'b becomes 'a\'b'. The
    // quotes also let a value hold blanks or be empty.
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

void writeText(const fs::path& path, const std::string& text, std::ios::openmode mode)
{
    std::ofstream out(path, mode);
    out << text;
    // Flushing here brings out a failed write, which the stream's destructor would swallow. A file
    // that did not open fails this check too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// True while `pid` is a process that has not ended (a zombie has).
bool processRuns(pid_t pid)
{
    // Signal 0 tests for existence without sending anything, and EPERM means that the process
    // exists under another account. Zero and negative numbers would address process groups, so
    // they are turned away first.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM))
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line reads like "1234 (postgres) S 1", and the name may itself hold a parenthesis, so
    // the last one is sought; the state letter stands two characters after it. If the line cannot
    // be read, the process counts as running, which keeps its folder from being removed.
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() || line[end + 2] != 'Z';
}

fs::path postgresBinFolder()
{
    return KOVA_PG_BINDIR;
}

void removeAbandonedPostgresFolders()
{
    std::error_code error;
    for (fs::directory_iterator it(fs::temp_directory_path(), error), end; !error && it != end; it.increment(error)) {
        const fs::path folder = it->path();
        std::error_code kind;
        if (!folder.filename().string().starts_with(kFolderPrefix) || !it->is_directory(kind))
            continue;
        const pid_t owner = pidIn(folder / "owner");
        if (owner == 0 || processRuns(owner) || processRuns(pidIn(folder / "data" / "postmaster.pid")))
            continue;
        // Claimed by a rename first: test programs on the machine start servers at the same time,
        // and two removing one folder side by side would each stop at the first file the other
        // took, leaving the rest.
        const fs::path claimed =
            folder.parent_path() / (kClaimedPrefix + folder.filename().string() + "-" + std::to_string(::getpid()));
        std::error_code ignored;
        fs::rename(folder, claimed, ignored);
        if (ignored)
            continue;
        // A program that began removing it under its old name may still take files from it
        // meanwhile, stopping a pass at a file gone; the next pass goes on.
        for (int pass = 0; pass < 3 && fs::exists(claimed, ignored); ++pass)
            fs::remove_all(claimed, ignored);
    }
}

PostgresServer::PostgresServer() : owner_(::getpid())
{
    // The clock also covers the cleanup and initdb, and kStartLimit counts from here: if they take
    // 20 seconds, 40 are left for the server to answer.
    const Clock::time_point started = Clock::now();
    removeAbandonedPostgresFolders();
    const Account account = serverAccount();

    // mkdtemp replaces the six X in place, so the string must be writable, and creates the folder
    // open to its owner alone.
    std::string pattern = (fs::temp_directory_path() / (std::string(kFolderPrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a folder for the PostgreSQL server");
    folder_ = pattern;
    // A constructor that throws gets no destructor call, so the handler has to call stop() itself
    // before passing the exception on.
    try {
        writeText(folder_ / "owner", std::to_string(owner_) + "\n", std::ios::trunc);
        // A Unix socket address holds about 108 bytes of path on Linux, so a long temporary folder
        // is reported before initdb runs. The socket's name ends in the port and must change along
        // with kPort.
        if ((folder_ / ".s.PGSQL.5432").string().size() >= 100)
            throw std::runtime_error("the folder " + folder_.string() + " is too long a path for a Unix socket");
        // The folder is closed to other accounts, so "nobody" must own it to create data/ and the
        // socket in it.
        if (account.change && ::chown(folder_.c_str(), account.uid, account.gid) != 0)
            throw std::runtime_error("cannot give " + folder_.string() + " to the account nobody");

        const fs::path bin = postgresBinFolder();
        const fs::path data = folder_ / "data";
        run({(bin / "initdb").string(), "-D", data.string(), "-U", kSuperuser, "--auth-local=trust",
             "--auth-host=reject", "-E", "UTF8", "--locale=C", "--no-sync"},
            account, folder_ / "initdb.log");
        // The first matching line decides, so the password role has to stand before the line that
        // trusts everyone. This replaces the rules initdb wrote; the file itself stays, and with
        // it its owner.
        writeText(data / "pg_hba.conf",
                  "# Unix socket connections only: one role gives its password, every other one is trusted.\n"
                  "local all " + std::string(kPasswordRole) + " scram-sha-256\n"
                  "local all all trust\n",
                  std::ios::trunc);
        // These lines are appended because the last value of a setting wins over earlier ones.
        // Running without syncing can ruin the cluster in a system crash, which does not matter
        // for one that is thrown away.
        writeText(data / "postgresql.conf",
                  "\n# A private server for tests: no TCP, a socket in its own folder, little memory, no syncing.\n"
                  "listen_addresses = ''\n"
                  "unix_socket_directories = '" + folder_.string() + "'\n"
                  "unix_socket_permissions = 0700\n"
                  "port = " + kPort + "\n"
                  "max_connections = 20\n"
                  "shared_buffers = 8MB\n"
                  "fsync = off\n"
                  "synchronous_commit = off\n"
                  "full_page_writes = off\n"
                  "lc_messages = 'C'\n",
                  std::ios::app);

        // The postmaster as this program's own child, in a process group of its own, rather than
        // detached as `pg_ctl start` leaves it: so it gets SIGINT (a fast shutdown) when this
        // program dies, however it dies.
        std::vector<std::string> arguments{(bin / "postgres").string(), "-D", data.string()};
        std::vector<char*> args = argv(arguments);
        const fs::path log = folder_ / "server.log";
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("cannot start the PostgreSQL server");
        if (pid_ == 0) {
            // The account changes before the death signal is set, since Linux clears that signal
            // when the effective user or group changes.
            prepareChild(account, log);
            ::setpgid(0, 0);
            // If the parent died between fork and prctl, no signal would ever come; a changed
            // parent id reveals that, and the child ends itself.
            if (::prctl(PR_SET_PDEATHSIG, SIGINT) != 0 || ::getppid() != parent)
                ::_exit(1);
            ::execv(args[0], args.data());
            ::_exit(127);
        }

        // The database "postgres" exists in every new cluster, so it serves for the pings and for
        // creating the role.
        const std::string ping = connectionString("postgres");
        while (PQping(ping.c_str()) != PQPING_OK) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The child has been reaped and its number may be reused, so stop() must not send
                // a signal to it.
                pid_ = 0;
                throw std::runtime_error("the PostgreSQL server ended at its start: " + tail(log));
            }
            if (Clock::now() - started > kStartLimit)
                throw std::runtime_error("the PostgreSQL server did not start: " + tail(log));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        convert::PgConnection(ping).execute("CREATE ROLE " + std::string(kPasswordRole) + " LOGIN PASSWORD '" +
                                            kPassword + "'");
    } catch (...) {
        stop();
        throw;
    }
    startupTime_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
}

PostgresServer::~PostgresServer()
{
    // A child forked by a test leaves the server to the program that started it.
    if (::getpid() == owner_)
        stop();
}

void PostgresServer::stop()
{
    // The test also keeps out -1, left by a failed fork: kill would take it as every process it
    // may signal.
    if (pid_ > 0) {
        // SIGINT is the fast shutdown of `pg_ctl stop -m fast`: sessions end, a checkpoint, gone.
        ::kill(pid_, SIGINT);
        const Clock::time_point asked = Clock::now();
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            // The negative number addresses the whole process group, which the child's setpgid
            // gave the postmaster's own number, so the server's other processes in the group end
            // too.
            if (Clock::now() - asked > kStopLimit) {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
    }
    std::error_code ignored;
    // This also runs when no server was started, and removing a folder that is already gone is no
    // error.
    fs::remove_all(folder_, ignored);
}

std::string PostgresServer::connectionString(const std::string& database) const
{
    // libpq takes a host that begins with a slash as the folder of a Unix socket, not as a network
    // name.
    return "host=" + connectionValue(folder_.string()) + " port=" + kPort + " user=" + kSuperuser +
           " dbname=" + connectionValue(database);
}

std::string PostgresServer::freshDatabase()
{
    // The counter rises before the database is created, giving test_1, test_2 and so on, and a
    // failed attempt does not free its name. It has no lock, so calls must not overlap.
    const std::string name = "test_" + std::to_string(++databases_);
    convert::PgConnection connection(connectionString("postgres"));
    connection.execute("CREATE DATABASE " + connection.quoteIdentifier(name));
    return connectionString(name);
}

PostgresServer& sharedPostgresServer()
{
    // The first call constructs the server; if that throws, the next call tries again.
    static PostgresServer server;
    // Initialising a second static prints the line once, however often the function is called.
    static const bool said = [] {
        std::fprintf(stderr, "A private PostgreSQL server in %s took %lld ms to start.\n", server.folder().c_str(),
                     static_cast<long long>(server.startupTime().count()));
        return true;
    }();
    (void)said;
    return server;
}

} // namespace kova::test
