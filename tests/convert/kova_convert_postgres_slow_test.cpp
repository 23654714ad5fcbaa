// kova-convert --to postgresql through the real executable on every real file, each into a
// schema of its own that psql, the real client, reads whole; and a signal that ends a
// conversion, which leaves no schema.

#include "convert/pg_connection.h"
#include "export_run.h"
#include "support/built_program.h"
#include "support/postgres_server.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using kova::test::builtProgram;
using namespace kova::exporting::test;
using kova::convert::PgConnection;
using kova::convert::PgRow;
using kova::test::ScratchFolder;
using kova::test::sharedPostgresServer;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kReal = fs::path(KOVA_FIXTURES) / "real";

Outcome convert(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"--to", "postgresql"});
    return run({.arguments = arguments, .program = builtProgram("kova-convert")});
}

// Runs an SQL script with psql through the server's socket, stopping at the first error.
Outcome psql(const std::string& connection, const std::string& script)
{
    const ScratchFolder folder;
    std::ofstream(folder / "script.sql") << script;
    return run({.arguments = {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", connection, "-f", (folder / "script.sql").string()},
                .program = KOVA_PSQL});
}

// Every file but the protected ones converts into a schema of its own with every table
// verified, and psql reads every record of every table, as many as were written.
TEST(RealFiles, EveryFileConvertsVerifiedAndPsqlReadsEveryTable)
{
    const std::string database = sharedPostgresServer().freshDatabase();
    PgConnection connection(database);
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kReal)) {
        const fs::path& file = entry.path();
        if (!entry.is_regular_file() || file.string().find("/protected/") != std::string::npos)
            continue;
        const std::string extension = file.extension().string();
        if (extension != ".mdb" && extension != ".accdb")
            continue;
        ++files;
        const ScratchFolder folder;
        const fs::path report = folder / "report.json";
        const Outcome outcome = convert({"--report", report.string(), file.string(), database});
        ASSERT_EQ(exitCode(outcome), 0) << file << '\n' << outcome.err;
        const Json document = Json::parse(kova::test::readFile(report));
        EXPECT_TRUE(document.at("verified").get<bool>()) << file;

        // The schema is named after the file; psql sees every table with all its records.
        const std::string schema = connection.quoteIdentifier(file.stem().string());
        std::string script = "\\o /dev/null\n";
        std::string counts;
        std::string expected;
        for (const Json& table : document.at("tables")) {
            EXPECT_EQ(table.at("written"), table.at("verified")) << file << ' ' << table.dump();
            const std::string name = schema + '.' + connection.quoteIdentifier(table.at("name").get<std::string>());
            script += "SELECT * FROM " + name + ";\n";
            counts += "SELECT count(*) FROM " + name + ";\n";
            expected += std::to_string(table.at("written").get<long long>()) + '\n';
        }
        script += "SELECT * FROM " + schema + ".access_queries;\nSELECT * FROM " + schema + ".access_properties;\n\\o\n";
        const Outcome read = psql(database, script + counts);
        EXPECT_EQ(exitCode(read), 0) << file << '\n' << read.err;
        EXPECT_EQ(read.out, expected) << file;
    }
    EXPECT_GT(files, 60);
}

// SIGINT or SIGTERM while the records go in by COPY: the program ends by the signal, the server
// rolls the transaction back, and no schema is left.
TEST(Signals, SigintAndSigtermLeaveNoSchema)
{
    const std::string database = sharedPostgresServer().freshDatabase();
    PgConnection connection(database);
    for (const int signal : {SIGINT, SIGTERM}) {
        const ScratchFolder io;
        const std::string schema = std::string("signal_") + std::to_string(signal);
        const pid_t pid = start({.arguments = {"--to", "postgresql", "--schema", schema, bigDatabase().string(), database},
                                 .program = builtProgram("kova-convert")},
                                io);
        const auto copying = [&] {
            return connection.query("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'kova' AND state = 'active' "
                                    "AND query LIKE 'COPY%'") == std::vector<PgRow>{{"1"}};
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool ended = false;
        while (!ended && !copying() && std::chrono::steady_clock::now() < until) {
            ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(ended) << strsignal(signal) << ": the conversion ended before it loaded records";
        // Held while the signal is sent, so that it surely comes amid the COPY: the server waits
        // for the rest of the records meanwhile.
        int status = 0;
        ::kill(pid, SIGSTOP);
        ::waitpid(pid, &status, WUNTRACED);
        const bool loading = WIFSTOPPED(status) && copying();
        ::kill(pid, signal);
        ::kill(pid, SIGCONT);
        const Outcome outcome = finish(pid, io);
        ASSERT_TRUE(loading) << strsignal(signal) << ": the conversion was not loading records when the signal came";
        EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == signal)
            << strsignal(signal) << ": status " << outcome.status << ' ' << outcome.err;
        EXPECT_EQ(connection.query("SELECT count(*) FROM pg_namespace WHERE nspname = $1", {schema}), (std::vector<PgRow>{{"0"}}));
        // The server ends the session of the program that is gone, and with it the transaction.
        const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (connection.query("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'kova' AND pid <> pg_backend_pid()") != std::vector<PgRow>{{"0"}} &&
               std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(connection.query("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'kova' AND pid <> pg_backend_pid()"), (std::vector<PgRow>{{"0"}}));
        EXPECT_EQ(connection.query("SELECT count(*) FROM pg_namespace WHERE nspname = $1", {schema}), (std::vector<PgRow>{{"0"}}));
    }
}

} // namespace
