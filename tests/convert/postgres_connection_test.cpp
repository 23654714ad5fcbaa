// A connection to the private server: names quoted whatever they hold, values bound whatever they
// hold, transactions that leave nothing when not committed, and failures to connect that say
// what failed without showing the password.

#include "convert/pg_connection.h"
#include "convert/pg_transaction.h"
#include "convert/postgres_error.h"
#include "support/postgres_server.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace kova::convert {
namespace {

using test::PostgresServer;
using test::sharedPostgresServer;

// Gives the message of a PostgresError so that the caller can look for several parts in it. Any
// other exception passes through and fails the test. The text for an action that succeeds has none
// of the parts the callers look for, so their searches fail and print it.
std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const PostgresError& error) {
        return error.what();
    }
    return "(no failure)";
}

// For each name, makes a table and a column from it, writes the name as a value and reads it back
// through the table and through the server's catalog. Each step fails if the quoting changes the
// name.
TEST(PostgresNames, EveryNameComesBackAsItIs)
{
    // A database of its own, so that the count of tables at the end covers this test's tables
    // alone.
    PgConnection connection(sharedPostgresServer().freshDatabase());
    // Among them are reserved words, a name that is nothing but a quote, capitals that PostgreSQL
    // would fold to lower case without quotes, and blanks at both ends.
    const std::vector<std::string> names{
        "plain", "with blank", "quote\"inside", "\"", "select", "order", "back\\slash", "'single'",
        "semi; DROP TABLE x; --", "MixedCase", "Ünïcödé €", "tab\there", " leading and trailing ",
    };
    for (const std::string& name : names) {
        // The result already has its quotes and goes straight into the statement, because a name,
        // unlike a value, cannot be bound as a parameter.
        const std::string table = connection.quoteIdentifier(name);
        connection.execute("CREATE TABLE " + table + " (" + connection.quoteIdentifier(name + " field") + " text)");
        connection.query("INSERT INTO " + table + " VALUES ($1)", {name});
        EXPECT_EQ(connection.query("SELECT * FROM " + table), (std::vector<PgRow>{{name}})) << name;
        // The cast to regclass reads its text as an SQL name, so it is given the quoted form and
        // not the bare one. Columns with attnum above 0 are the table's own; the system columns
        // have negative numbers.
        EXPECT_EQ(connection.query("SELECT attname FROM pg_attribute WHERE attrelid = $1::regclass AND attnum > 0",
                                   {table}),
                  (std::vector<PgRow>{{name + " field"}}))
            << name;
    }
    // As many tables as names: none was dropped by the text inside a name, and no extra one was
    // made.
    EXPECT_EQ(connection.query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
              (std::vector<PgRow>{{std::to_string(names.size())}}));
}

TEST(PostgresValues, BoundValuesArriveExactly)
{
    PgConnection connection(sharedPostgresServer().freshDatabase());
    connection.execute("CREATE TABLE t (id int PRIMARY KEY, v text)");
    // The list holds an empty text next to a missing value, since the two must stay different, and
    // a "$1" that must not be taken for a parameter.
    const std::vector<PgValue> values{
        "'); DROP TABLE t; --", "$1", "back\\slash \\x00 \\N", "quote'' \"double\"", "\t\n\r", "", std::nullopt,
        std::string(100000, 'x'), "Grüße 😀", "\x01\x7f control",
    };
    // The index is sent as text and the server reads it as the int of the column. It also gives
    // the order in which the values are read back below.
    for (std::size_t i = 0; i < values.size(); ++i)
        connection.query("INSERT INTO t VALUES ($1, $2)", {std::to_string(i), values[i]});

    std::vector<PgRow> expected;
    for (const PgValue& value : values)
        expected.push_back({value});
    EXPECT_EQ(connection.query("SELECT v FROM t ORDER BY id"), expected);
    // Exactly one: the missing value is NULL, and the empty text before it has not become NULL as
    // well.
    EXPECT_EQ(connection.query("SELECT count(*) FROM t WHERE v IS NULL"), (std::vector<PgRow>{{"1"}}));

    // A NUL cannot be in PostgreSQL text: the value fails whole instead of arriving cut short.
    const std::string failure =
        failureOf([&] { connection.query("INSERT INTO t VALUES (99, $1)", {std::string("cut\0here", 8)}); });
    EXPECT_NE(failure.find("NUL"), std::string::npos) << failure;
    // The id 99 is beyond the indexes used above, so a row found under it could only come from the
    // refused insert.
    EXPECT_EQ(connection.query("SELECT count(*) FROM t WHERE id = 99"), (std::vector<PgRow>{{"0"}}));
}

// Catches the error itself, since the code, the kind and the message are all checked. The call to
// FAIL is reached only if the statement succeeds.
TEST(PostgresValues, AStatementThatFailsGivesTheServersMessageAndCode)
{
    PgConnection connection(sharedPostgresServer().freshDatabase());
    try {
        connection.query("SELECT * FROM missing_table WHERE x = $1", {"1"});
        FAIL() << "a missing table was read";
    } catch (const PostgresError& error) {
        // 42P01 is PostgreSQL's code for an undefined table.
        EXPECT_EQ(error.sqlState(), "42P01");
        EXPECT_EQ(error.kind(), FailureKind::Target);
        EXPECT_NE(std::string(error.what()).find("relation \"missing_table\" does not exist"), std::string::npos)
            << error.what();
    }
}

// Each block inserts a number of its own into the same table, so the final SELECT tells which of
// the transactions left something: 4 is the committed one, and 1, 2, 3 or 5 would point to the
// block that failed to undo its work.
TEST(PostgresTransaction, OnlyACommittedTransactionLeavesAnything)
{
    PgConnection connection(sharedPostgresServer().freshDatabase());
    connection.execute("CREATE TABLE t (v int)");
    {
        PgTransaction transaction(connection);
        // PostgreSQL undoes the creation of tables with the transaction too, which the last check
        // of the test confirms.
        connection.execute("CREATE TABLE made_in_vain (v int)");
        connection.query("INSERT INTO t VALUES ($1)", {"1"});
        // Goes without a commit, as on a failure.
    }
    EXPECT_THROW(
        {
            PgTransaction transaction(connection);
            connection.query("INSERT INTO t VALUES ($1)", {"2"});
            connection.query("INSERT INTO t VALUES ($1)", {"not a number"});
            transaction.commit();
        },
        PostgresError);
    {
        PgTransaction transaction(connection);
        connection.query("INSERT INTO t VALUES ($1)", {"3"});
        transaction.rollback();
    }
    {
        // A failure caught inside leaves a transaction that must not pass for committed.
        PgTransaction transaction(connection);
        connection.query("INSERT INTO t VALUES ($1)", {"5"});
        EXPECT_THROW(connection.execute("SELECT * FROM missing_table"), PostgresError);
        // After a failed statement the server answers COMMIT with a rollback and reports no error
        // for it. The exception from commit is therefore what keeps the caller from believing that
        // 5 was stored.
        EXPECT_THROW(transaction.commit(), PostgresError);
    }
    {
        PgTransaction transaction(connection);
        connection.query("INSERT INTO t VALUES ($1)", {"4"});
        transaction.commit();
    }
    EXPECT_EQ(connection.query("SELECT v FROM t"), (std::vector<PgRow>{{"4"}}));
    // to_regclass gives NULL for a table that does not exist, where a cast to regclass would raise
    // an error.
    EXPECT_EQ(connection.query("SELECT to_regclass('made_in_vain')"), (std::vector<PgRow>{{std::nullopt}}));
}

TEST(PostgresConnect, FailuresSayWhatFailedAndNeverThePassword)
{
    PostgresServer& server = sharedPostgresServer();
    // An empty folder given as host: libpq takes a host that begins with a slash as the folder of
    // a Unix socket, and finds no socket in this one.
    const test::ScratchFolder noServer;
    const std::string role = PostgresServer::kPasswordRole;
    // Ends with a blank so that the cases can append further settings to it.
    const std::string onServer = "host='" + server.folder().string() + "' dbname=postgres ";
    struct Case {
        std::string connection;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases{
        {"host='" + noServer.path().string() + "' dbname=somewhere",
         {"Cannot connect to the PostgreSQL database \"somewhere\"", noServer.path().string(), "No such file"}},
        {"host='" + server.folder().string() + "' user=kova dbname=no_such_database",
         {"\"no_such_database\"", "does not exist"}},
        {onServer + "user=" + role + " password=wrong-secret-words", {"password authentication failed", role}},
        {onServer + "user=nobody_here", {"role \"nobody_here\" does not exist"}},
        {"host=x password=wrong-secret words", {"connection string is not valid"}},
        {"postgresql://kova:wrong-secret@/db?host=" + noServer.path().string(), {"\"db\" as user \"kova\""}},
    };
    for (const Case& c : cases) {
        const std::string failure = failureOf([&] { PgConnection connection(c.connection); });
        for (const std::string& part : c.said)
            EXPECT_NE(failure.find(part), std::string::npos) << part << " in: " << failure;
        // Each wrong password in the cases contains this word, so one search covers them all,
        // including the string that cannot be parsed and the URL form.
        EXPECT_EQ(failure.find("secret"), std::string::npos) << failure;
        // The messages of libpq can span lines and end in a line break, so the message has to be
        // brought to one line.
        EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
    }

    // The right password, from the string or from PGPASSWORD as libpq reads it.
    EXPECT_NO_THROW(PgConnection(onServer + "user=" + role + " password='" + PostgresServer::kPassword + "'"));
    ::setenv("PGPASSWORD", PostgresServer::kPassword, 1);
    // The connection string holds no password now, so success shows that the variable was used. It
    // is removed afterwards because the environment is shared by the whole test process.
    EXPECT_NO_THROW(PgConnection(onServer + "user=" + role));
    ::unsetenv("PGPASSWORD");
}

} // namespace
} // namespace kova::convert
