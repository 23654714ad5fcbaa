// The private server itself: reached only through its socket, run by an unprivileged account,
// and gone when its object goes or when its program is killed.

#include "convert/pg_connection.h"
#include "convert/postgres_error.h"
#include "support/postgres_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kova::test {
namespace {

namespace fs = std::filesystem;
using convert::PgConnection;
using convert::PgRow;

// True once the process `pid` has ended, within a minute: a server stopping by a signal removes
// its socket first and its lock file last, and ends only after both.
bool endsWithinAMinute(pid_t pid)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (processRuns(pid)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Reads the real user id, the first number after "Uid:" in the process's status. Gives 0, root's
// id, when the process or the line is not found, so a missing server fails the root branch below
// too.
uid_t ownerOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Uid:"))
            return static_cast<uid_t>(std::stoul(line.substr(4)));
    return 0;
}

TEST(PostgresServer, ListensOnlyOnItsSocketAndRunsUnprivileged)
{
    PostgresServer& server = sharedPostgresServer();
    PgConnection connection(server.connectionString("postgres"));
    EXPECT_EQ(connection.query("SELECT current_setting('listen_addresses'), current_setting('unix_socket_directories')"),
              (std::vector<PgRow>{{"", server.folder().string()}}));
    if (::geteuid() == 0)
        EXPECT_NE(ownerOf(server.pid()), 0u);
    else
        EXPECT_EQ(ownerOf(server.pid()), ::geteuid());
}

TEST(PostgresServer, GoesWithItsObject)
{
    // The optional lets reset() run the destructor between the two clock readings; what is needed
    // afterwards is copied out first.
    std::optional<PostgresServer> server(std::in_place);
    const long long started = server->startupTime().count();
    const fs::path folder = server->folder();
    const pid_t pid = server->pid();
    // Left open on purpose: stopping must not wait for clients, and the last check needs a session
    // that was alive before.
    PgConnection connection(server->connectionString("postgres"));
    const auto asked = std::chrono::steady_clock::now();
    server.reset();
    const auto stopped = std::chrono::steady_clock::now();
    std::fprintf(stderr, "A private PostgreSQL server started in %lld ms (initdb included) and stopped in %lld ms.\n",
                 started,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(stopped - asked).count()));
    EXPECT_FALSE(fs::exists(folder));
    // Signal 0 only asks whether the process exists. One that ended but was not waited for would
    // still be found.
    EXPECT_NE(::kill(pid, 0), 0);
    EXPECT_THROW(connection.execute("SELECT 1"), convert::PostgresError);
}

// A test program killed outright (a timeout) takes its server with it; the folder left behind
// goes with the next server's start, once the postmaster has ended.
TEST(PostgresServer, GoesWithAKilledProgram)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(pipeEnds[0]);
        try {
            PostgresServer server;
            const std::string said = server.folder().string() + "\n" + std::to_string(server.pid()) + "\n";
            if (::write(pipeEnds[1], said.data(), said.size()) != static_cast<ssize_t>(said.size()))
                ::_exit(1);
            ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char c = 0;
    for (int lines = 0; lines < 2 && ::read(pipeEnds[0], &c, 1) == 1;) {
        said += c;
        lines += c == '\n' ? 1 : 0;
    }
    ::close(pipeEnds[0]);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    std::istringstream lines(said);
    std::string folder;
    pid_t postmaster = 0;
    ASSERT_TRUE(std::getline(lines, folder) && lines >> postmaster && !folder.empty() && postmaster > 0)
        << "the program's server did not start";

    ASSERT_TRUE(endsWithinAMinute(postmaster)) << "the server outlived its program";
    EXPECT_THROW(PgConnection("host='" + folder + "' user=kova dbname=postgres"), convert::PostgresError);
    removeAbandonedPostgresFolders();
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace kova::test
