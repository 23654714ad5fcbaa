// kova-convert --to postgresql through the real executable, into the private server: values as
// kova-export gives them; one file's schema exactly; renames; failures that leave nothing behind.

#include "convert/pg_connection.h"
#include "crafted_files.h"
#include "export_run.h"
#include "exported_records.h"
#include "generated_file.h"
#include "support/built_program.h"
#include "support/postgres_server.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kova::test::builtProgram;
using namespace kova::exporting::test;
using kova::convert::PgConnection;
using kova::convert::PgRow;
using kova::generator::ColumnKind;
using kova::generator::TableDescription;
using kova::generator::test::GeneratedFile;
using kova::generator::test::everyKind;
using kova::test::PostgresServer;
using kova::convert::test::exportedRecords;
using kova::convert::test::recordsWithoutRow;
using kova::test::ScratchFolder;
using kova::test::sharedPostgresServer;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kReal = fs::path(KOVA_FIXTURES) / "real";

// The target's option goes in front, so callers pass just the further options, the Access file and
// the connection string.
Outcome convert(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"--to", "postgresql"});
    return run({.arguments = arguments, .program = builtProgram("kova-convert")});
}

// Each call opens a session of its own, so it sees what the conversion committed and nothing of an
// unfinished transaction.
std::vector<PgRow> rows(const std::string& connection, const std::string& sql)
{
    return PgConnection(connection).query(sql);
}

// One PostgreSQL value, by its type, as the JSON value kova-export writes. The SELECT gives
// dates, GUIDs and bytes in kova-export's forms by PostgreSQL's own functions.
bool sameValue(const std::string& type, const std::optional<std::string>& stored, const Json& value)
{
    // SQL's null matches JSON's null alone. This has to come first, since every later branch reads
    // `*stored`.
    if (!stored)
        return value.is_null();
    if (type == "boolean")
        return value.is_boolean() && *stored == (value.get<bool>() ? "t" : "f");
    // The check for an integer keeps a JSON 5.0 from passing as 5, which `get<long long>()` alone
    // would let through. `std::stoll` covers the whole range of bigint.
    if (type == "smallint" || type == "integer" || type == "bigint")
        return value.is_number_integer() && std::stoll(*stored) == value.get<long long>();
    // A numeric type comes with its precision, as in "numeric(19,4)", hence the comparison of its
    // beginning only. Both sides are compared as doubles without tolerance: "1.5000" from the
    // server equals 1.5 in the JSON.
    if (type == "real" || type == "double precision" || type.starts_with("numeric"))
        return value.is_number() && std::stod(*stored) == value.get<double>();
    if (value.is_string())
        return value.get<std::string>() == *stored;
    // json, and the text column of an append-only memo's history: the JSON text, parsed.
    return Json::parse(*stored) == value;
}

// Converts one table of each file, asks the server for its columns, and builds from their types a
// SELECT that writes values as kova-export does. The rows are then matched against the exported
// records without regard to order.
TEST(Values, AsKovaExportWritesThem)
{
    struct Case {
        const char* file;
        const char* table;
    };
    const std::string database = sharedPostgresServer().freshDatabase();
    PgConnection connection(database);
    int schema = 0;
    for (const Case& c : {Case{"jet4/jackcess-testV2000.mdb", "Table1"}, Case{"ace/mdbreader-V2016-currency.accdb", "Table"},
                          Case{"ace/jackcess-extDateTestV2019.accdb", "Table1"}, Case{"ace/mdbreader-V2016-bigint.accdb", "Table"},
                          Case{"ace/jackcess-complexDataTestV2007.accdb", "Table1"},
                          Case{"ace/jackcess-fixedNumericTestV2010.accdb", "test"}}) {
        const fs::path file = kReal / c.file;
        // The files share one database and several have a table of the same name, so each gets its
        // own schema: values1, values2 and so on.
        const std::string name = "values" + std::to_string(++schema);
        const Outcome outcome = convert({"--schema", name, "--tables", c.table, file.string(), database});
        ASSERT_EQ(exitCode(outcome), 0) << c.file << '\n' << outcome.err;
        const std::string table = connection.quoteIdentifier(name) + '.' + connection.quoteIdentifier(c.table);
        // The cast to `regclass` parses its text as an identifier, so `table` must come quoted to
        // keep its capitals. Positive `attnum` leaves out the system columns, and `format_type`
        // gives the type with its precision, the form that `sameValue` tests.
        const std::vector<PgRow> columns = connection.query(
            "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = $1::regclass AND attnum > 0 "
            "AND NOT attisdropped ORDER BY attnum",
            {table});
        std::string select;
        for (const PgRow& column : columns) {
            const std::string quoted = connection.quoteIdentifier(*column[0]);
            const std::string& type = *column[1];
            std::string expression = quoted;
            // `MS` writes three digits in every case, so whole seconds end in ".000", which is
            // cut: 10:20:30.000 becomes 10:20:30 while 10:20:30.250 stays. A GUID gets braces and
            // capitals. `encode` breaks base64 into lines of 76 characters, and `translate`
            // removes those breaks.
            if (type == "timestamp without time zone")
                expression = "replace(to_char(" + quoted + ", 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), '.000', '')";
            else if (type == "uuid")
                expression = "'{' || upper(" + quoted + "::text) || '}'";
            else if (type == "bytea")
                expression = "translate(encode(" + quoted + ", 'base64'), E'\\n', '')";
            // Keeps the order of `columns`, on which `holds` relies when it pairs `stored[r][i]`
            // with `columns[i]`.
            select += (select.empty() ? "" : ", ") + expression;
        }
        const std::vector<PgRow> stored = connection.query("SELECT " + select + " FROM " + table);
        const std::vector<Json> records = exportedRecords(file, c.table);
        // With equal counts, a row for every record also means that no row is left over, so the
        // match below need only look in one direction.
        ASSERT_EQ(stored.size(), records.size()) << c.file;
        // An empty table would match without a single value having been compared.
        ASSERT_FALSE(stored.empty()) << c.file;
        // Each exported record matches a row of its own, in whatever order they come.
        const auto holds = [&](std::size_t r, const Json& record) {
            // Equal counts, and then every column found by name in the record, make the two sets
            // of fields the same: a field that the target lacks cannot go unnoticed.
            if (stored[r].size() != record.size())
                return false;
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (!sameValue(*columns[i][1], stored[r][i], record.at(*columns[i][0])))
                    return false;
            return true;
        };
        // A row taken by one record is not offered to the next, so two equal records need two
        // equal rows.
        for (const Json& record : recordsWithoutRow(records, stored.size(), holds))
            ADD_FAILURE() << c.file << ": no row in PostgreSQL holds " << record.dump();
    }
}

// Types, keys, indexes, foreign keys with their cascades, and the side tables, exactly as the
// server keeps them.
TEST(Schema, IndexTestKeepsTypesKeysIndexesAndCascades)
{
    // No `--schema` is given here, so the schema takes the file's name without its extension. Its
    // hyphen and capitals are why the queries below quote it inside the `regnamespace` text.
    const std::string database = sharedPostgresServer().freshDatabase();
    const Outcome outcome = convert({(kReal / "jet4/jackcess-indexTestV2000.mdb").string(), database});
    ASSERT_EQ(exitCode(outcome), 0) << outcome.err;
    // Ordering by `oid` follows the creation of the tables, which puts the two side tables last;
    // `relkind` 'r' leaves out the indexes, whose columns are in `pg_attribute` too.
    EXPECT_EQ(rows(database, "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull FROM pg_attribute a "
                             "JOIN pg_class c ON c.oid = a.attrelid WHERE c.relnamespace = '\"jackcess-indexTestV2000\"'::regnamespace "
                             "AND c.relkind = 'r' AND a.attnum > 0 ORDER BY c.oid, a.attnum"),
              (std::vector<PgRow>{
                  {"Table1", "id", "integer", "t"},
                  {"Table1", "otherfk1", "integer", "f"},
                  {"Table1", "otherfk2", "integer", "f"},
                  {"Table1", "data", "text", "f"},
                  {"Table1", "otherfk3", "integer", "f"},
                  {"Table2", "id", "integer", "t"},
                  {"Table2", "data", "text", "f"},
                  {"Table3", "id", "integer", "t"},
                  {"Table3", "data", "text", "f"},
                  {"access_queries", "name", "text", "t"},
                  {"access_queries", "kind", "text", "t"},
                  {"access_queries", "sql", "text", "t"},
                  {"access_properties", "table_name", "text", "t"},
                  {"access_properties", "field_name", "text", "f"},
                  {"access_properties", "property", "text", "t"},
                  {"access_properties", "value", "text", "t"},
              }));
    // `pg_get_constraintdef` leaves out NO ACTION, so each foreign key shows just the cascade it
    // has: Table2Table1 on delete, Table3Table1 on update. Relationships keep their names as the
    // constraints' names.
    EXPECT_EQ(rows(database, "SELECT conrelid::regclass::text, conname, pg_get_constraintdef(oid) FROM pg_constraint "
                             "WHERE connamespace = '\"jackcess-indexTestV2000\"'::regnamespace ORDER BY conrelid, conname"),
              (std::vector<PgRow>{
                  {"\"jackcess-indexTestV2000\".\"Table1\"", "Table1_pkey", "PRIMARY KEY (id)"},
                  {"\"jackcess-indexTestV2000\".\"Table1\"", "Table2Table1",
                   "FOREIGN KEY (otherfk1) REFERENCES \"jackcess-indexTestV2000\".\"Table2\"(id) ON DELETE CASCADE"},
                  {"\"jackcess-indexTestV2000\".\"Table1\"", "Table3Table1",
                   "FOREIGN KEY (otherfk2) REFERENCES \"jackcess-indexTestV2000\".\"Table3\"(id) ON UPDATE CASCADE"},
                  {"\"jackcess-indexTestV2000\".\"Table2\"", "Table2_pkey", "PRIMARY KEY (id)"},
                  {"\"jackcess-indexTestV2000\".\"Table3\"", "Table3_pkey", "PRIMARY KEY (id)"},
              }));
    // The indexes that the server makes for the primary keys are left out. In PostgreSQL an index
    // shares its schema's names with tables and other indexes, so three indexes called `id` can
    // stand side by side only with their tables' names in front.
    EXPECT_EQ(rows(database, "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'jackcess-indexTestV2000' "
                             "AND indexname NOT LIKE '%_pkey' ORDER BY indexname"),
              (std::vector<PgRow>{
                  {"Table1.id", "CREATE INDEX \"Table1.id\" ON \"jackcess-indexTestV2000\".\"Table1\" USING btree (id)"},
                  {"Table2.id", "CREATE INDEX \"Table2.id\" ON \"jackcess-indexTestV2000\".\"Table2\" USING btree (id)"},
                  {"Table3.id", "CREATE INDEX \"Table3.id\" ON \"jackcess-indexTestV2000\".\"Table3\" USING btree (id)"},
              }));
}

// A generated table of `rows` records.
TableDescription table(const std::string& name, std::vector<kova::generator::ColumnDescription> columns, std::uint64_t rows = 3)
{
    // The tests rely on the default of three records, as in "3 records written, 3 verified".
    return TableDescription{.name = name, .columns = std::move(columns), .rows = rows};
}

// A table named like the side table of saved queries but for case, and one whose name is longer
// than PostgreSQL's names, are renamed and the renames reported; keywords are quoted and kept.
TEST(Names, CollisionsAndLongNamesRenamedKeywordsKept)
{
    std::string longName;
    for (int i = 0; i < 40; ++i)
        longName += "Ä"; // 80 bytes
    const GeneratedFile file({{table("Access_Queries", {{"Id", ColumnKind::Long}}, 2), table(longName, {{"Id", ColumnKind::Long}}),
                               table("select", {{"from", ColumnKind::Text}}, 4)}});
    const std::string database = sharedPostgresServer().freshDatabase();
    const Outcome outcome = convert({"--schema", "names", file.path().string(), database});
    ASSERT_EQ(exitCode(outcome), 0) << outcome.err;
    // The limit counts bytes, but the cut must fall between characters: 63 bytes would end in the
    // middle of an `Ä` and be invalid UTF-8.
    std::string cut;
    for (int i = 0; i < 31; ++i)
        cut += "Ä"; // 62 bytes: the 32nd character would end at byte 64
    EXPECT_NE(outcome.err.find("renamed table 'Access_Queries' to 'Access_Queries_2'"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("renamed table '" + longName + "' to '" + cut + "': PostgreSQL keeps names of at most 63 bytes"),
              std::string::npos)
        << outcome.err;
    // By `oid`, thus in the order of creation: `select` comes before the long name although it was
    // generated after it, and the side tables follow the file's own tables.
    EXPECT_EQ(rows(database, "SELECT relname FROM pg_class WHERE relnamespace = 'names'::regnamespace AND relkind = 'r' ORDER BY oid"),
              (std::vector<PgRow>{{"Access_Queries_2"}, {"select"}, {cut}, {"access_queries"}, {"access_properties"}}));
    // Both names are PostgreSQL keywords and would be a syntax error here without quotes. Counting
    // the column rather than the rows shows that its four values arrived.
    EXPECT_EQ(rows(database, "SELECT count(\"from\") FROM names.\"select\""), (std::vector<PgRow>{{"4"}}));
}

// Tables named like the built-in types that the conversion writes come first, each with a field
// of every kind: every column of every table, the side tables' too, keeps its built-in type,
// and the conversion verifies.
TEST(Names, TablesNamedLikeTypesLeaveTheTypesBuiltIn)
{
    std::vector<TableDescription> tables;
    // Creating a table also creates a row type of the same name in its schema. From then on a type
    // name written without `pg_catalog` may, depending on the search path, mean the table's row
    // type.
    for (const char* name : {"text", "uuid", "bytea", "json", "numeric", "timestamp", "boolean", "bool", "integer", "int4",
                             "smallint", "int2", "bigint", "int8", "real", "float4", "float8"})
        tables.push_back(table(name, everyKind()));
    const GeneratedFile file({tables});
    const std::string database = sharedPostgresServer().freshDatabase();
    const Outcome outcome = convert({"--schema", "types", file.path().string(), database});
    ASSERT_EQ(exitCode(outcome), 0) << outcome.err;
    // The first count takes every column, the second those whose type lives in `pg_catalog`; they
    // agree only if no column took a table's row type. With the 12 columns listed below, 17 tables
    // have 204, and the side tables add 3 and 4: 211.
    EXPECT_EQ(rows(database, "SELECT count(*), count(*) FILTER (WHERE t.typnamespace = 'pg_catalog'::regnamespace) "
                             "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_type t ON t.oid = a.atttypid "
                             "WHERE c.relnamespace = 'types'::regnamespace AND c.relkind = 'r' AND a.attnum > 0"),
              (std::vector<PgRow>{{std::to_string(17 * everyKind().size() + 7), std::to_string(17 * everyKind().size() + 7)}}));
    // Spells out the types for the table called `text`. `format_type` would put the schema in
    // front of a row type that hides a built-in one, so the bare names here mean the built-in
    // types.
    EXPECT_EQ(rows(database, "SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'types.\"text\"'::regclass "
                             "AND attnum > 0 ORDER BY attnum"),
              (std::vector<PgRow>{{"boolean"}, {"smallint"}, {"smallint"}, {"integer"}, {"numeric(19,4)"}, {"real"},
                                  {"double precision"}, {"timestamp without time zone"}, {"text"}, {"text"}, {"bytea"}, {"uuid"}}));
}

// Zero characters: a table and a field whose names hold one are renamed with `_` for it, and a
// text column with a value that holds one becomes bytea of the texts' UTF-8 bytes; all reported,
// names escaped as kova-list escapes them, and verified.
TEST(Names, ZeroCharactersRenamedTextsKeptAsBytes)
{
    // The lengths are given because a string made from the literal alone would end at the zero
    // character: "e" instead of three characters.
    const GeneratedFile file({{table(std::string("e\0f", 3), {{"Id", ColumnKind::Long, 50, true},
                                                               {std::string("a\0b", 3), ColumnKind::Memo, 50, false, {},
                                                                {std::string("cut\0here", 8)}}})}});
    const std::string database = sharedPostgresServer().freshDatabase();
    const Outcome outcome = convert({"--schema", "zeros", file.path().string(), database});
    ASSERT_EQ(exitCode(outcome), 0) << outcome.err;
    // A field's rename is reported under the table's new name, e_f, but the changed type under the
    // source's names, with the zero character escaped. The line break at the end of each text
    // makes sure that nothing follows it.
    for (const char* line : {"e_f: 3 records written, 3 verified\n",
                             "renamed table 'e\\x00f' to 'e_f': names in the target cannot hold a zero character\n",
                             "renamed field of table e_f 'a\\x00b' to 'a_b': names in the target cannot hold a zero character\n",
                             "not kept: type of field a\\x00b of table e\\x00f: a text holds a zero character, which PostgreSQL "
                             "text cannot hold: the column is bytea, each text as its UTF-8 bytes\n"})
        EXPECT_NE(outcome.err.find(line), std::string::npos) << line << outcome.err;
    // The bytes are 63 75 74 for "cut", 00, then 68 65 72 65 for "here": the zero character is
    // kept and the text goes on after it. "Id" needs its quotes for the capital, a_b does not.
    EXPECT_EQ(rows(database, "SELECT \"Id\", encode(a_b, 'hex') FROM zeros.e_f ORDER BY 1"),
              (std::vector<PgRow>{{"1", "6375740068657265"}, {"2", "6375740068657265"}, {"3", "6375740068657265"}}));
}

// A generated database whose table "Bad" has a data page damaged (as in the SQLite target's
// failure tests).
fs::path damagedCopy(const fs::path& folder)
{
    // Static, so the 20,000 records are generated once however often this is called; the damage
    // goes into the copy. `copy_file` throws if the folder already holds a damaged.mdb.
    static const GeneratedFile file({{table("Good", {{"Id", ColumnKind::Long}}, 5),
                                      TableDescription{.name = "Bad",
                                                       .columns = {{"Id", ColumnKind::Long}, {"Label", ColumnKind::Text, 40}},
                                                       .rows = 20000,
                                                       .seed = 3}}});
    const fs::path copy = folder / "damaged.mdb";
    fs::copy_file(file.path(), copy);
    const auto size = fs::file_size(copy);
    std::fstream bytes(copy, std::ios::in | std::ios::out | std::ios::binary);
    // Rounds down to the start of a page: 1,001 pages of 4096 bytes give page 500, at byte
    // 2,048,000. Nearly all of the file is the records of "Bad", so its middle is one of that
    // table's pages and "Good" stays whole.
    const std::streamoff page = static_cast<std::streamoff>(size / 4096 / 2) * 4096;
    // The first 12 bytes stay, so the page still passes for a data page of "Bad", and the damage
    // shows only when its records are read.
    bytes.seekp(page + 12);
    // Each two-byte number in the rest of the page now reads 0x7f7f, or 32,639, far beyond a page
    // of 4096 bytes.
    const std::string garbage(4096 - 12, '\x7f');
    bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    // The stream closes on return and so writes out what it still buffers, before a conversion
    // opens the copy.
    return copy;
}

// Each failure stops with its reason (never the password) and leaves no schema behind; an
// existing schema is left as it was.
TEST(Failures, EachStopsWithItsReasonAndLeavesNoSchema)
{
    const ScratchFolder folder;
    const fs::path damaged = damagedCopy(folder.path());
    const std::string good = (kReal / "jet4/jackcess-testV2000.mdb").string();
    // Access counts days from 30 December 1899, so these values lie some 1,916 years before it,
    // ahead of the year 1. The expected message stops at the date's minus sign, because the exact
    // day depends on the generated value.
    const GeneratedFile farDate({{table("Days", {{"Day", ColumnKind::DateTime, 50, false, std::pair{-700000.0, -699999.0}}})}});
    // 1,760 tables over one definition (and the two side tables): more locks than the private
    // server holds, 64 for each of its 20 connections.
    const fs::path manyTables = folder.path() / "many.mdb";
    kova::crafted::writeCrafted(kova::crafted::Kind::Names, 128 * 1024, manyTables);

    PostgresServer& server = sharedPostgresServer();
    const std::string database = server.freshDatabase();
    PgConnection connection(database);
    // The row with 7 is read back after the loop, to show that the refused conversion neither
    // replaced nor emptied the schema.
    connection.execute("CREATE SCHEMA existing; CREATE TABLE existing.kept (x int); INSERT INTO existing.kept VALUES (7)");
    // The role that logs in with a password may create schemas in this database.
    const std::string databaseName = *connection.query("SELECT current_database()")[0][0];
    // With this right granted, the password is the only thing that can stop the role's conversion,
    // and the same role succeeds at the end of the test.
    connection.execute("GRANT CREATE ON DATABASE " + connection.quoteIdentifier(databaseName) + " TO " + PostgresServer::kPasswordRole);
    // libpq takes the last of a repeated keyword, so this user applies even where `database` names
    // another.
    const std::string withPassword = database + " user=" + PostgresServer::kPasswordRole;
    // An empty folder given as the host: libpq looks for a Unix socket in it and finds none, so
    // the connection fails without touching the network.
    const ScratchFolder noServer;

    // Each case has a schema name of its own, so a schema left behind can be traced to the case
    // that made it.
    struct Case {
        std::string database;
        std::string connection;
        std::string schema;
        const char* reason;
    };
    for (const Case& c : {
             Case{damaged.string(), database, "damaged", "table 'Bad': The database is damaged"},
             Case{good, database, "existing", "The schema \"existing\" exists already in the database"},
             Case{good, "host=" + noServer.path().string() + " dbname=x", "refused", "Cannot connect to the PostgreSQL database \"x\""},
             Case{good, withPassword + " password=wrong-horse", "password", "password authentication failed for user \"kova_password_user\""},
             Case{farDate.path().string(), database, "dates", "table 'Days', field 'Day': the date -"},
             Case{manyTables.string(), database, "many",
                  "the conversion would make 1766 tables, indexes and views in one transaction, which locks each of them "
                  "until it ends, and the server holds at most 1280 locks (max_locks_per_transaction 64 × "
                  "(max_connections + max_prepared_transactions) 20): set max_locks_per_transaction to at least 92"},
         }) {
        const Outcome outcome = convert({"--schema", c.schema, c.database, c.connection});
        EXPECT_EQ(exitCode(outcome), 1) << c.reason << '\n' << outcome.err;
        EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
        // Looked for after every case, though just one passes this password: no failure may print
        // it.
        EXPECT_EQ(outcome.err.find("wrong-horse"), std::string::npos) << outcome.err;
        // The schema called "existing" is there before its case runs, so it cannot be expected to
        // be absent; its row is checked after the loop instead.
        if (c.schema != "existing") {
            EXPECT_EQ(connection.query("SELECT count(*) FROM pg_namespace WHERE nspname = $1", {c.schema}), (std::vector<PgRow>{{"0"}}))
                << c.reason;
        }
    }
    EXPECT_EQ(connection.query("SELECT x FROM existing.kept"), (std::vector<PgRow>{{"7"}}));

    // The right password, from PGPASSWORD as libpq reads it: the schema is made, as that role's.
    ::setenv("PGPASSWORD", PostgresServer::kPassword, 1);
    // The variable is set in the test's own process, from which the program inherits it, and
    // removed right after, so that no later conversion logs in by it unnoticed.
    const Outcome right = convert({"--schema", "by_password", good, withPassword});
    ::unsetenv("PGPASSWORD");
    // The owner proves which role the conversion logged in as; success alone would not tell it
    // from the test's own role.
    EXPECT_EQ(exitCode(right), 0) << right.err;
    EXPECT_EQ(connection.query("SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'by_password'"),
              (std::vector<PgRow>{{PostgresServer::kPasswordRole}}));
}

// kova-convert --to postgresql with `arguments` and the environment variables `environment`,
// its standard input and standard error on pipes: `whileRunning(pid)` runs once it has written
// `mark` on standard error, then its standard input gets `input` and ends. Standard error whole.
std::string convertWhile(std::vector<std::string> arguments, const std::vector<std::pair<std::string, std::string>>& environment,
                         const std::string& mark, const std::string& input, const std::function<void(pid_t)>& whileRunning,
                         int& exitStatus)
{
    // The program is started by hand because the caller has to look at it while it runs. `argv`
    // points into the strings of `arguments`, so that vector must not change from here until the
    // program has started.
    arguments.insert(arguments.begin(), {builtProgram("kova-convert"), "--to", "postgresql"});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int in[2], err[2];
    // With `O_CLOEXEC` the original pipe ends vanish when the program starts, while the copies
    // made by `dup2` stay open. Otherwise the program would itself hold the writing end of its
    // standard input and never see it end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Set after the fork, so the variables reach the program without changing the environment
        // of the tests.
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::dup2(in[0], 0);
        ::dup2(err[1], 2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(err[1]);
    // The parent's copy of `err[1]` is closed by now, so the child's is the last one, and `read`
    // reports the end of the stream once the program has gone.
    std::string text;
    bool marked = false;
    // One limit for the whole exchange, however many pieces standard error arrives in.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (char buffer[4096];;) {
        // Searches everything read so far, since the mark may arrive split over two reads.
        // `marked` makes sure that the callback runs once and the input is written once.
        if (!marked && text.find(mark) != std::string::npos) {
            marked = true;
            // Nothing has been written to the program's standard input yet, so a program that
            // waits for a line there is still running while the callback looks at it. Writing the
            // input first would let it finish.
            whileRunning(pid);
            if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
                ADD_FAILURE() << "standard input not written";
            ::close(in[1]);
        }
        pollfd ready{err[0], POLLIN, 0};
        // Computed anew in each round, so a program that keeps writing small pieces cannot push
        // the end back.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        // The end of the stream also wakes `poll`; `read` then returns 0 and the loop ends.
        const ssize_t read = ::read(err[0], buffer, sizeof buffer);
        if (read <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(read));
    }
    // A program that never wrote the mark may still be waiting for input. It is killed so that
    // `waitpid` below returns, and what it did write goes into the failure's message.
    if (!marked) {
        ADD_FAILURE() << "never wrote " << mark << ": " << text;
        ::close(in[1]);
        ::kill(pid, SIGKILL);
    }
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal becomes -1, which no exit status can equal.
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

std::string processArguments(pid_t pid)
{
    // Linux shows here the program's arguments as they stand in its memory now, so one that it has
    // overwritten appears overwritten. They are separated by zero characters, which become spaces
    // so that several arguments can be searched for as one text.
    std::string arguments = kova::test::readFile(fs::path("/proc") / std::to_string(pid) / "cmdline");
    std::replace(arguments.begin(), arguments.end(), '\0', ' ');
    return arguments;
}

// A password in the connection string, in its keyword form and a URI's: a warning, and the
// argument overwritten in the process list while the program runs (here waiting for the
// database's password on standard input, the server trusting the role, which ignores the
// password); the conversion goes on.
TEST(Password, InTheConnectionStringIsWarnedOfAndLeavesTheProcessList)
{
    PostgresServer& server = sharedPostgresServer();
    const std::string database = server.freshDatabase();
    // The matches refer to positions within `database`, which must therefore stay unchanged as
    // long as they are used.
    std::smatch port, name;
    ASSERT_TRUE(std::regex_search(database, port, std::regex("port=([0-9]+)")));
    ASSERT_TRUE(std::regex_search(database, name, std::regex("dbname='([a-z_0-9]+)'")));
    // The URI below names neither host nor port, so libpq takes both from these variables; a
    // folder as host means the Unix socket in it.
    const std::vector<std::pair<std::string, std::string>> environment{{"PGHOST", server.folder().string()}, {"PGPORT", port[1]}};
    const std::string good = (kReal / "jet4/jackcess-testV2000.mdb").string();
    // Also the mark that `convertWhile` waits for: once the whole line is out, the arguments are
    // read, and only then does the program get its input.
    const std::string warning = "kova-convert: warning: the connection string holds a password, which every user of this machine "
                                "can read in the process list; give it in ~/.pgpass, PGPASSWORD or with --server-password-stdin\n";
    struct Case {
        std::string schema;
        std::string connection;
    };
    for (const Case& c : {Case{"keyword", database + " password=secret-horse"},
                          Case{"uri", "postgresql://kova:secret-horse@/" + std::string(name[1])}}) {
        std::string running;
        int status = -1;
        // The input is one empty line, which answers `--password-stdin` and lets the conversion go
        // on.
        const std::string err = convertWhile({"--password-stdin", "--schema", c.schema, good, c.connection}, environment, warning, "\n",
                                             [&](pid_t pid) { running = processArguments(pid); }, status);
        EXPECT_EQ(status, 0) << c.schema << ' ' << err;
        EXPECT_EQ(running.find("secret-horse"), std::string::npos) << running;
        // The arguments before the connection string are still readable, and where it stood there
        // is now a run of x, of which the first three are compared.
        EXPECT_NE(running.find("--schema " + c.schema + ' ' + good + " xxx"), std::string::npos) << running;
        // The first and the last occurrence are the same, so the warning came once. If it were
        // missing both would be `npos`, but `convertWhile` has then already recorded a failure.
        EXPECT_EQ(err.find(warning), err.rfind(warning)) << err;
        EXPECT_EQ(rows(database, "SELECT count(*) FROM pg_namespace WHERE nspname = '" + c.schema + "'"), (std::vector<PgRow>{{"1"}}));
    }
}

// --server-password-stdin for a role that must give its password: the right one converts, a
// wrong one fails; after the database's with --password-stdin too; and from a password file, as
// libpq reads ~/.pgpass.
TEST(Password, FromStandardInput)
{
    PostgresServer& server = sharedPostgresServer();
    const std::string database = server.freshDatabase();
    PgConnection connection(database);
    const std::string databaseName = *connection.query("SELECT current_database()")[0][0];
    connection.execute("GRANT CREATE ON DATABASE " + connection.quoteIdentifier(databaseName) + " TO " + PostgresServer::kPasswordRole);
    const std::string withPassword = database + " user=" + PostgresServer::kPasswordRole;
    const std::string good = (kReal / "jet4/jackcess-testV2000.mdb").string();
    const ScratchFolder folder;
    const fs::path passwords = folder / "pgpass";
    // The fields of a password file are host, port, database, user and password; an asterisk
    // matches anything, so the entry depends on the role alone.
    std::ofstream(passwords) << "*:*:*:" << PostgresServer::kPasswordRole << ':' << PostgresServer::kPassword << '\n';
    // libpq ignores a password file that the group or others can access, so without this the last
    // case would fail for want of a password.
    fs::permissions(passwords, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        std::vector<std::string> options;
        std::string input;
        const char* schema;
        int exitCode;
        bool passwordFile = false;
    };
    // In the third case the first line, empty, is the database's password and the second the
    // server's, so the order of reading matters. That line ends in "\r\n", and the login succeeds
    // only if the carriage return is not taken as part of the password.
    for (const Case& c : {Case{{"--server-password-stdin"}, std::string(PostgresServer::kPassword) + "\n", "right", 0},
                          Case{{"--server-password-stdin"}, "wrong-horse\n", "wrong", 1},
                          Case{{"--password-stdin", "--server-password-stdin"}, "\n" + std::string(PostgresServer::kPassword) + "\r\n", "both", 0},
                          Case{{}, "", "from_file", 0, true}}) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--to", "postgresql", "--schema", c.schema, good, withPassword});
        // Set for the one case that reads the file; the other cases must succeed or fail by their
        // standard input alone, which is why it is removed after each run.
        if (c.passwordFile)
            ::setenv("PGPASSFILE", passwords.c_str(), 1);
        const Outcome outcome = run({.arguments = arguments, .input = c.input, .program = builtProgram("kova-convert")});
        ::unsetenv("PGPASSFILE");
        EXPECT_EQ(exitCode(outcome), c.exitCode) << c.schema << ' ' << outcome.err;
        // The warning belongs to a password within the connection string, and here the string
        // holds only the role.
        EXPECT_EQ(outcome.err.find("warning"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("horse"), std::string::npos) << outcome.err;
        // Counts the schema only if the password role owns it: one made under another login would
        // give 0 and fail the cases that are to succeed.
        EXPECT_EQ(connection.query("SELECT count(*) FROM pg_namespace WHERE nspname = $1 AND nspowner = $2::regrole",
                                   {c.schema, PostgresServer::kPasswordRole}),
                  (std::vector<PgRow>{{c.exitCode == 0 ? "1" : "0"}}))
            << c.schema;
    }
    // Refused as a mistake on the command line, with status 2, where a conversion that fails on
    // the way ends with 1.
    const Outcome sqlite = run({.arguments = {"--server-password-stdin", good, "out.sqlite"}, .program = builtProgram("kova-convert")});
    EXPECT_EQ(exitCode(sqlite), 2);
    EXPECT_NE(sqlite.err.find("--server-password-stdin is for --to postgresql only"), std::string::npos) << sqlite.err;
}

// Nothing here creates a.mdb: status 2 shows that the arguments were refused for themselves. The
// last call gives a file but no connection string.
TEST(Failures, CommandLine)
{
    const Outcome schemaForSqlite = run({.arguments = {"--schema", "s", "a.mdb", "out.sqlite"}, .program = builtProgram("kova-convert")});
    EXPECT_EQ(exitCode(schemaForSqlite), 2);
    EXPECT_NE(schemaForSqlite.err.find("--schema is for --to postgresql only"), std::string::npos) << schemaForSqlite.err;
    EXPECT_EQ(exitCode(convert({"a.mdb"})), 2);
}

} // namespace
