#pragma once
// A private PostgreSQL server for the tests: its own cluster in a fresh folder under the temporary
// folder, reached only through a Unix socket in that folder (no TCP), trusting every local
// connection but those of the role kPasswordRole, which must give its password. Nothing needs to
// run beforehand.
//
// The cluster is made with initdb and the postmaster runs as this program's child in its own
// process group; as root both run as the unprivileged account "nobody", since PostgreSQL refuses
// to run as root. Destroying the server stops it as `pg_ctl stop -m fast` does and removes the
// folder. A test program killed outright (a timeout, SIGKILL) stops the server too, since the
// postmaster gets SIGINT when its parent dies; only its folder stays behind, and the next server
// started removes such folders.

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace kova::test {

class PostgresServer {
public:
    // The role that logs in with a password (kPassword) instead of being trusted.
    static constexpr const char* kPasswordRole = "kova_password_user";
    static constexpr const char* kPassword = "right horse battery";

    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The folder that holds the cluster (data/), its log (server.log) and the socket.
    const std::filesystem::path& folder() const { return folder_; }
    // A libpq connection string for `database` on this server, as the superuser `kova`.
    std::string connectionString(const std::string& database) const;
    // Creates a new, empty database and gives its connection string.
    std::string freshDatabase();
    // The postmaster's process id.
    pid_t pid() const { return pid_; }
    // The time from nothing to a server that accepts connections.
    std::chrono::milliseconds startupTime() const { return startupTime_; }

private:
    void stop();

    std::filesystem::path folder_;
    pid_t owner_ = 0;
    pid_t pid_ = 0;
    int databases_ = 0;
    std::chrono::milliseconds startupTime_{0};
};

// The server of this test program, started on first use and stopped when the program ends.
PostgresServer& sharedPostgresServer();

// The PostgreSQL server programs' folder (initdb, postgres), as found when the build was configured.
std::filesystem::path postgresBinFolder();

// True while `pid` is a process that has not ended (a zombie has): a postmaster whose program
// died is no child of this one, and whoever adopted it may be slow to reap it.
bool processRuns(pid_t pid);

// Removes the folders of private servers whose program ended without removing them (killed),
// once their postmaster is gone too. Test programs running at once may sweep at once: each folder
// goes whole, by whichever comes first.
void removeAbandonedPostgresFolders();

} // namespace kova::test
