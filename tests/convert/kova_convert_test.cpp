// kova-convert through the real executable: every real file into SQLite, verified and sound by
// SQLite's own checks; one file's schema exactly; values as kova-export gives them.

#include "export/exact_text.h"
#include "export_run.h"
#include "exported_records.h"
#include "sqlite_file.h"
#include "support/built_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kova::test::builtProgram;
using namespace kova::exporting::test;
using kova::convert::test::exportedRecords;
using kova::convert::test::recordsWithoutRow;
using kova::convert::test::SqliteFile;
using kova::test::ScratchFolder;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// Runs the kova-convert program on the fixture databases and judges it from outside: by its exit
// code, its JSON report and the SQLite file it leaves. The tests share no state; what they write
// goes into scratch folders of their own. The exit code is asserted before the report is parsed or
// the SQLite file opened, since neither can be relied on after a failed run. SqliteFile then
// answers queries, either as lines of text with the columns joined by a bar or as typed values.
// The last test takes typed values and matches them, through sameValue, against the records of the
// same table as exported JSON.
const fs::path kReal = fs::path(KOVA_FIXTURES) / "real";

// Sends nothing on standard input, which is why the test of the protected files calls run itself
// with a password.
Outcome convert(const std::vector<std::string>& arguments)
{
    return run({.arguments = arguments, .program = builtProgram("kova-convert")});
}

// Every file but the protected ones (which need their passwords) converts with every table
// verified, and SQLite finds the file whole and every foreign key satisfied.
TEST(RealFiles, EveryFileConvertsVerifiedAndSound)
{
    // Counts the databases really converted, so that the check after the loop can tell a full run
    // from an empty one.
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kReal)) {
        const fs::path& database = entry.path();
        // The slashes on both sides make this match a folder named protected, not a file that
        // merely has the word in its name. Those databases would fail here because convert gives
        // no password.
        if (!entry.is_regular_file() || database.string().find("/protected/") != std::string::npos)
            continue;
        // The comparison is exact, so a fixture whose extension is in capitals would be passed
        // over and not counted.
        const std::string extension = database.extension().string();
        if (extension != ".mdb" && extension != ".accdb")
            continue;
        ++files;
        // A new folder for each database keeps the target name free and lets the check of the
        // folder's names see what this one run left.
        const ScratchFolder folder;
        const fs::path target = folder / "out.sqlite";
        const fs::path report = folder / "report.json";
        // Options come first, then the source database, then the target.
        const Outcome outcome = convert({"--report", report.string(), database.string(), target.string()});
        // An assertion ends the whole test at the first database that does not convert, while the
        // expectations below let the loop go on to the next one.
        ASSERT_EQ(exitCode(outcome), 0) << database << '\n' << outcome.err;
        const Json document = Json::parse(kova::test::readFile(report));
        EXPECT_TRUE(document.at("verified").get<bool>()) << database;
        // Both are compared as JSON values, so a table that was not read back, whose verified is
        // null, would differ from its written count and fail.
        for (const Json& table : document.at("tables"))
            EXPECT_EQ(table.at("written"), table.at("verified")) << database << ' ' << table.dump();
        const SqliteFile file(target);
        // A sound file gives the single row ok; anything else is a list of problems, which then
        // shows in the failure message.
        EXPECT_EQ(file.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"}) << database;
        EXPECT_EQ(file.rows("PRAGMA foreign_key_check"), std::vector<std::string>{}) << database;
        // The whole set of names is compared, so a journal or a temporary file left beside the two
        // outputs fails the test as well.
        EXPECT_EQ(folder.names(), (std::set<std::string>{"out.sqlite", "report.json"})) << database;
    }
    // Without a lower limit the test would pass if the fixture folder held no databases, because
    // the loop would then have checked nothing.
    EXPECT_GT(files, 60);
}

// The protected files with their password: verified, and the file readable by its owner only,
// whatever the umask gives. Without verification, the report says that nothing was read back.
TEST(RealFiles, ProtectedFilesArePrivateAndVerificationCanBeLeftOut)
{
    for (const char* file : {"mdbreader-password-V2003_with-password.mdb", "mdbreader-password-V2010_with-password.accdb"}) {
        const ScratchFolder folder;
        const fs::path target = folder / "out.sqlite";
        // The password is sent as a line on standard input, ended by its newline, and not as an
        // argument.
        const Outcome outcome = run({.arguments = {"--password-stdin", (kReal / "protected" / file).string(), target.string()},
                                     .input = "password\n",
                                     .program = builtProgram("kova-convert")});
        ASSERT_EQ(exitCode(outcome), 0) << file << ' ' << outcome.err;
        // Neither --report nor --no-verify is given here, so the sign that the verification took
        // place is looked for in what the program writes to standard error.
        EXPECT_NE(outcome.err.find("verified"), std::string::npos) << outcome.err;
        // Equality with read and write for the owner, mode 0600, fails on any further bit for
        // group or others and also on a missing one for the owner.
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write) << file;
    }
    const ScratchFolder folder;
    const fs::path report = folder / "report.json";
    // An unprotected database serves for this half, so that leaving out the verification is the
    // one thing that differs from an ordinary run.
    const Outcome outcome = convert({"--no-verify", "--report", report.string(), (kReal / "jet4/jackcess-testV2000.mdb").string(),
                                     (folder / "out.sqlite").string()});
    ASSERT_EQ(exitCode(outcome), 0) << outcome.err;
    const Json document = Json::parse(kova::test::readFile(report));
    EXPECT_FALSE(document.at("verified").get<bool>());
    // The document as a whole says false, but a table says null and not 0: a zero would read as a
    // count of records that were read back.
    for (const Json& table : document.at("tables"))
        EXPECT_TRUE(table.at("verified").is_null()) << table.dump();
}

// Keys, indexes, defaults and the two relationships with their cascades, exactly as SQLite
// keeps them.
TEST(Schema, IndexTestKeepsKeysIndexesAndCascades)
{
    const ScratchFolder folder;
    const fs::path target = folder / "out.sqlite";
    const Outcome outcome = convert({(kReal / "jet4/jackcess-indexTestV2000.mdb").string(), target.string()});
    ASSERT_EQ(exitCode(outcome), 0) << outcome.err;
    const SqliteFile file(target);
    // SQLite keeps no SQL text for the indexes it makes by itself for keys, so the condition on
    // sql leaves them out. Ordering by rowid lists the entries as they were made: the tables of
    // the database, their indexes, then the two access tables.
    EXPECT_EQ(file.rows("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"),
              (std::vector<std::string>{
                  "table|Table1|Table1|CREATE TABLE \"Table1\" (\"id\" INTEGER NOT NULL DEFAULT (0), \"otherfk1\" INTEGER DEFAULT (0), "
                  "\"otherfk2\" INTEGER DEFAULT (0), \"data\" TEXT, \"otherfk3\" INTEGER DEFAULT (0), PRIMARY KEY (\"id\"), "
                  "CONSTRAINT \"Table2Table1\" FOREIGN KEY (\"otherfk1\") REFERENCES \"Table2\" (\"id\") ON DELETE CASCADE, "
                  "CONSTRAINT \"Table3Table1\" FOREIGN KEY (\"otherfk2\") REFERENCES \"Table3\" (\"id\") ON UPDATE CASCADE)",
                  "table|Table2|Table2|CREATE TABLE \"Table2\" (\"id\" INTEGER NOT NULL DEFAULT (0), \"data\" TEXT, PRIMARY KEY (\"id\"))",
                  "table|Table3|Table3|CREATE TABLE \"Table3\" (\"id\" INTEGER NOT NULL DEFAULT (0), \"data\" TEXT, PRIMARY KEY (\"id\"))",
                  "index|Table1.id|Table1|CREATE INDEX \"Table1.id\" ON \"Table1\" (\"id\")",
                  "index|Table2.id|Table2|CREATE INDEX \"Table2.id\" ON \"Table2\" (\"id\")",
                  "index|Table3.id|Table3|CREATE INDEX \"Table3.id\" ON \"Table3\" (\"id\")",
                  "table|access_queries|access_queries|CREATE TABLE \"access_queries\" (name TEXT NOT NULL, kind TEXT NOT NULL, sql TEXT NOT NULL)",
                  "table|access_properties|access_properties|CREATE TABLE \"access_properties\" (table_name TEXT NOT NULL, "
                  "field_name TEXT, property TEXT NOT NULL, value TEXT NOT NULL)",
              }));
}

// Composite keys with their order and direction, and every saved query with its kind.
TEST(Schema, CompositeIndexesAndSavedQueries)
{
    const ScratchFolder folder;
    const fs::path target = folder / "out.sqlite";
    ASSERT_EQ(exitCode(convert({(kReal / "jet3/jackcess-testIndexCodesV1997.mdb").string(), target.string()})), 0);
    const SqliteFile file(target);
    // The pattern takes in Table12 and its variants with a suffix. Ordering by name puts
    // Table12.DataIndex first because a dot sorts before an underscore. A column without DESC is
    // ascending, so the four rows cover the four combinations of direction for two columns.
    EXPECT_EQ(file.rows("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name LIKE 'Table12%' ORDER BY name"),
              (std::vector<std::string>{
                  "CREATE INDEX \"Table12.DataIndex\" ON \"Table12\" (\"data1\", \"data2\")",
                  "CREATE INDEX \"Table12_asc_desc.DataIndex\" ON \"Table12_asc_desc\" (\"data1\", \"data2\" DESC)",
                  "CREATE INDEX \"Table12_desc_asc.DataIndex\" ON \"Table12_desc_asc\" (\"data1\" DESC, \"data2\")",
                  "CREATE INDEX \"Table12_desc_desc.DataIndex\" ON \"Table12_desc_desc\" (\"data1\" DESC, \"data2\" DESC)",
              }));

    const fs::path queries = folder / "queries.sqlite";
    ASSERT_EQ(exitCode(convert({(kReal / "jet4/jackcess-queryTestV2000.mdb").string(), queries.string()})), 0);
    const SqliteFile withQueries(queries);
    // No order is asked for: SQLite scans a table without indexes by rowid, so the rows come as
    // they were inserted.
    EXPECT_EQ(withQueries.rows("SELECT name, kind FROM access_queries"),
              (std::vector<std::string>{"AppendQuery|append", "CrosstabQuery|crosstab", "DataDefinitionQuery|dataDefinition",
                                        "DeleteQuery|delete", "MakeTableQuery|makeTable", "PassthroughQuery|passThrough",
                                        "SelectQuery|select", "UnionQuery|union", "UpdateQuery|update"}));
    // The column sql is declared NOT NULL, so comparing with the empty string is enough to find a
    // query saved without its text.
    EXPECT_EQ(withQueries.rows("SELECT count(*) FROM access_queries WHERE sql = ''"), std::vector<std::string>{"0"});
}

// Each attachment and multi-value field gets a table of its elements, keyed to its record, made
// and verified like every table; the JSON column stays.
TEST(Elements, AttachmentsAndMultiValuesAsTablesOfElements)
{
    const ScratchFolder folder;
    const fs::path target = folder / "out.sqlite";
    const fs::path report = folder / "report.json";
    ASSERT_EQ(exitCode(convert({"--report", report.string(), (kReal / "ace/mdbreader-V2016-attachments.accdb").string(), target.string()})), 0);
    const SqliteFile file(target);
    // The pattern on the name leaves out access_queries and access_properties, whose form the
    // schema test above already checks.
    EXPECT_EQ(file.rows("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'access%' ORDER BY rowid"),
              (std::vector<std::string>{
                  "table|Table1|CREATE TABLE \"Table1\" (\"ID\" INTEGER NOT NULL, \"Comment\" TEXT, \"Attachments\" TEXT, PRIMARY KEY (\"ID\"))",
                  "table|Table1_Attachments|CREATE TABLE \"Table1_Attachments\" (\"ID\" INTEGER NOT NULL, \"position\" INTEGER NOT NULL, "
                  "\"file_name\" TEXT, \"file_type\" TEXT, \"file_data\" BLOB, PRIMARY KEY (\"ID\", \"position\"), "
                  "CONSTRAINT \"Table1_Attachments\" FOREIGN KEY (\"ID\") REFERENCES \"Table1\" (\"ID\") ON DELETE CASCADE)",
              }));
    // The cast turns the bytes of the BLOB into text that can be compared in a line. Positions
    // start again at 1 for each record: record 2 has one attachment and record 3 has three, four
    // rows in all, the count expected in the report below.
    EXPECT_EQ(file.rows("SELECT ID, position, file_name, file_type, CAST(file_data AS TEXT) FROM Table1_Attachments ORDER BY 1, 2"),
              (std::vector<std::string>{"2|1|attachment1.txt|txt|Attachment 1", "3|1|attachment1.txt|txt|Attachment 1",
                                        "3|2|attachment2.txt|txt|Attachment 2", "3|3|attachment3.txt|txt|Attachment 3"}));
    // An array with at least one object begins with a bracket and a brace, so this counts the
    // records that have attachments, which are records 2 and 3.
    EXPECT_EQ(file.rows("SELECT count(*) FROM Table1 WHERE Attachments LIKE '[{%'"), std::vector<std::string>{"2"});
    const Json document = Json::parse(kova::test::readFile(report));
    // Stays false when the report does not mention the table of elements at all, so a missing
    // entry fails just as a wrong count does.
    bool reported = false;
    for (const Json& table : document.at("tables"))
        if (table.at("name") == "Table1_Attachments")
            reported = table.at("written") == 4 && table.at("verified") == 4;
    EXPECT_TRUE(reported) << document.dump();

    // Multi-value text and attachments of records keyed by text, in the order Access keeps them.
    const fs::path complex = folder / "complex.sqlite";
    // This database goes to a second target in the same folder, since the first SQLite file is
    // still open.
    ASSERT_EQ(exitCode(convert({(kReal / "ace/jackcess-complexDataTestV2007.accdb").string(), complex.string()})), 0);
    const SqliteFile withComplex(complex);
    EXPECT_EQ(withComplex.rows("SELECT * FROM \"Table1_multi-value-data\" ORDER BY 1, 2"),
              (std::vector<std::string>{"row2|1|value1", "row2|2|value4", "row3|1|value1", "row3|2|value2", "row3|3|value3", "row3|4|value4"}));
    EXPECT_EQ(withComplex.rows("SELECT id, position, file_name, length(file_data) FROM \"Table1_attach-data\" ORDER BY 1, 2"),
              (std::vector<std::string>{"row2|1|test_data.txt|38", "row2|2|test_data2.txt|43", "row4|1|test_data2.txt|43"}));
}

// A saved Select query whose meaning SQL would change (DISTINCT and = over text, which Access
// compares without regard to case) is no view; it stays in access_queries and the report says why.
TEST(Views, QueriesThatWouldChangeMeaningAreNoViews)
{
    const ScratchFolder folder;
    const fs::path target = folder / "out.sqlite";
    const fs::path report = folder / "report.json";
    ASSERT_EQ(exitCode(convert({"--report", report.string(), (kReal / "jet4/jackcess-queryTestV2000.mdb").string(), target.string()})), 0);
    const SqliteFile file(target);
    EXPECT_EQ(file.rows("SELECT count(*) FROM sqlite_master WHERE type = 'view'"), std::vector<std::string>{"0"});
    // The count of 1 shows that a query which became no view is still kept as text.
    EXPECT_EQ(file.rows("SELECT count(*) FROM access_queries WHERE name = 'SelectQuery'"), std::vector<std::string>{"1"});
    const Json document = Json::parse(kova::test::readFile(report));
    // Remains empty when not_kept has no entry for the query, and then the search for DISTINCT
    // below fails.
    std::string reason;
    for (const Json& item : document.at("not_kept"))
        if (item.at("what") == "query SelectQuery")
            reason = item.at("reason");
    EXPECT_NE(reason.find("DISTINCT"), std::string::npos) << document.dump();
}

// One SQLite value as the JSON value kova-export writes: the same text, number, truth value or
// Base64 of the bytes, and the JSON of attachments and multi-value fields parsed.
bool sameValue(const SqliteFile::Value& stored, const Json& value)
{
    // The choice follows the storage class of the single value, not the declared type of its
    // column, as SQLite lets the two differ.
    switch (stored.type) {
    case SQLITE_NULL:
        return value.is_null();
    case SQLITE_INTEGER:
        // SQLite has no truth type: true must be stored as 1 and false as 0. A true stored as -1
        // would not match.
        if (value.is_boolean())
            return stored.integer == (value.get<bool>() ? 1 : 0);
        // The type is asked first because get would also convert a fraction: without it, a stored
        // 5 would match a JSON 5.5.
        return value.is_number_integer() && value.get<long long>() == stored.integer;
    case SQLITE_FLOAT:
        // Compared without a tolerance. A JSON integer is accepted too, so a stored 2.0 matches an
        // exported 2.
        return value.is_number() && value.get<double>() == stored.real;
    case SQLITE_BLOB: {
        std::string base64;
        // The bytes are held as char, hence the cast to the unsigned bytes that the encoder takes.
        kova::exporting::appendBase64(base64, {reinterpret_cast<const std::uint8_t*>(stored.bytes.data()), stored.bytes.size()});
        return value == base64;
    }
    default:
        // Tested before the number case, so that a text of digits, such as a postal code, is
        // compared character by character and not by its value.
        if (value.is_string())
            return value.get<std::string>() == stored.bytes;
        // Trailing zeros do not count in this comparison: the text 3.5000 and the number 3.5 give
        // the same double.
        if (value.is_number()) // Currency and Decimal: exact text, a JSON number
            return std::stod(stored.bytes) == value.get<double>();
        // What is left is an array or an object. Comparing parsed values makes spacing and the
        // order of keys irrelevant; text that is no JSON throws and fails the test.
        return Json::parse(stored.bytes) == value;
    }
}

// Converts one table from each of several databases and checks it against the export of the same
// table, with columns found by name and rows matched in any order.
TEST(Values, AsKovaExportWritesThem)
{
    struct Case {
        const char* file;
        const char* table;
    };
    for (const Case& c : {Case{"jet4/jackcess-testV2000.mdb", "Table1"}, Case{"ace/mdbreader-V2016-currency.accdb", "Table"},
                          Case{"ace/jackcess-extDateTestV2019.accdb", "Table1"}, Case{"ace/mdbreader-V2016-bigint.accdb", "Table"},
                          Case{"ace/jackcess-complexDataTestV2007.accdb", "Table1"},
                          Case{"ace/jackcess-fixedNumericTestV2010.accdb", "test"}}) {
        const fs::path database = kReal / c.file;
        const ScratchFolder folder;
        const fs::path target = folder / "out.sqlite";
        ASSERT_EQ(exitCode(convert({"--tables", c.table, database.string(), target.string()})), 0) << c.file;
        const std::vector<Json> records = exportedRecords(database, c.table);
        const SqliteFile file(target);
        // The quotes are needed because Table is a keyword of SQL, and %w doubles any quote inside
        // the name. The string belongs to SQLite's allocator, so it is released with sqlite3_free
        // once the rows have been fetched.
        char* select = sqlite3_mprintf("SELECT * FROM \"%w\"", c.table);
        const std::vector<std::vector<SqliteFile::Value>> rows = file.values(select);
        sqlite3_free(select);
        const std::vector<std::string> names = file.rows(std::string("SELECT name FROM pragma_table_info('") + c.table + "')");
        // Equal counts are needed for a pairing of records with rows: with more rows than records,
        // each record could find its row and the extra rows would go unnoticed.
        ASSERT_EQ(rows.size(), records.size()) << c.file;
        // Two empty sides would agree without a single value having been compared.
        ASSERT_FALSE(rows.empty()) << c.file;
        // The rows in any order (a table keyed by an integer comes back in key order): each
        // exported record matches a row of its own.
        const auto holds = [&](std::size_t r, const Json& record) {
            // With equal sizes, finding each column name in the record also proves that the record
            // has no field without a column.
            if (rows[r].size() != record.size())
                return false;
            for (std::size_t column = 0; column < names.size(); ++column)
                if (!sameValue(rows[r][column], record.at(names[column])))
                    return false;
            return true;
        };
        // Adds one failure for each unmatched record, so that a single run shows all of them.
        for (const Json& record : recordsWithoutRow(records, rows.size(), holds))
            ADD_FAILURE() << c.file << ": no row of the SQLite file holds " << record.dump();
    }
}

} // namespace
