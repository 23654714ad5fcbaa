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
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kova::test {
namespace {

namespace fs = std::filesystem;
using convert::PgConnection;
using convert::PgRow;

// True once nothing answers on the socket in `folder` and the socket is gone, within a minute.
bool serverGone(const fs::path& folder)
{
    // A host that is a folder means the socket inside it; the default port 5432 is the number at
    // the end of the socket's name.
    const std::string connection = "host='" + folder.string() + "' user=kova dbname=postgres";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        try {
            // Braces make a temporary that connects and closes at once; parentheses would declare
            // a variable named connection instead.
            PgConnection{connection};
        } catch (const convert::PostgresError&) {
            // A failed connection alone does not prove the end: the socket must have gone too,
            // else the loop tries again.
            if (!fs::exists(folder / ".s.PGSQL.5432"))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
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
// goes with the next server's start.
TEST(PostgresServer, GoesWithAKilledProgram)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    // The child leaves through _exit(), so it never returns into the test runner it was forked
    // from.
    if (program == 0) {
        ::close(pipeEnds[0]);
        try {
            PostgresServer server;
            const std::string folder = server.folder().string() + "\n";
            if (::write(pipeEnds[1], folder.data(), folder.size()) != static_cast<ssize_t>(folder.size()))
                ::_exit(1);
            ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(pipeEnds[1]);
    std::string folder;
    char c = 0;
    // The newline ends the name; a child that fails closes its end and read() gives 0, which works
    // because the parent closed its own write end.
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        folder += c;
    ::close(pipeEnds[0]);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // Checked after the kill and the wait, so a failure here leaves no child behind.
    ASSERT_FALSE(folder.empty()) << "the program's server did not start";

    EXPECT_TRUE(serverGone(folder));
    removeAbandonedPostgresFolders();
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace kova::test
