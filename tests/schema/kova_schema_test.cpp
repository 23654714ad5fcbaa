// kova-schema through the real executable: the document's structure on real files, the errors
// and the command line.

#include "export_run.h"
#include "support/built_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using kova::test::builtProgram;
using namespace kova::exporting::test;
using Json = nlohmann::json;

// Ends in a slash, so a path below real/ is appended to it as it stands.
const std::string kReal = std::string(KOVA_FIXTURES) + "/real/";

// The document kova-schema writes for `file` (under tests/data/real), after checking that it
// ran cleanly.
Json schemaOf(const std::string& file)
{
    const Outcome outcome = run({.arguments = {kReal + file}, .program = builtProgram("kova-schema")});
    // EXPECT, as ASSERT cannot be used in a function that returns a value. After a failed run the
    // parse below still happens: empty output makes it throw, which ends the test as a failure
    // with the program's error text already reported.
    EXPECT_EQ(exitCode(outcome), 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    return Json::parse(outcome.out);
}

// The first item of that name, as a reference into `list`: the list must outlive it, so a caller
// that passes a temporary copies the result.
const Json& named(const Json& list, const std::string& name)
{
    for (const Json& item : list)
        if (item.at("name") == name)
            return item;
    ADD_FAILURE() << "nothing named " << name;
    // Static, since the reference outlives the call. It is a null value, so a further at() on it
    // throws and ends the test instead of reading something arbitrary.
    static const Json none;
    return none;
}

// Keeps the order of the list, so comparing the result checks the order as well as the names.
std::vector<std::string> names(const Json& list)
{
    std::vector<std::string> out;
    for (const Json& item : list)
        out.push_back(item.at("name"));
    return out;
}

// Access shows a column inserted between others at its place in the design; its column number
// stays the order of creation, which other readers list by.
TEST(Fields, FollowTheDesignOrderWithTheirColumnNumbers)
{
    // A copy, not a reference: the document that schemaOf returns is gone at the end of this
    // statement.
    const Json table = named(schemaOf("ace/mdbreader-V2016-withinsertedcol.accdb").at("tables"), "Table1");
    std::vector<std::pair<std::string, int>> fields;
    for (const Json& field : table.at("fields"))
        fields.emplace_back(field.at("name"), field.at("columnNumber"));
    // col3 was created last and has number 2, yet stands before col2 with number 1; sorting by
    // number would give col1, col2, col3 and fail here.
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, int>>{{"col1", 0}, {"col3", 2}, {"col2", 1}}));
}

TEST(Tables, ForeignKeysAndRelationshipsOfUserTablesOnly)
{
    // Held in a variable for the whole test, because `foreignKey` below refers into it.
    const Json schema = schemaOf("jet4/jackcess-indexTestV2000.mdb");
    for (const Json& table : schema.at("tables"))
        EXPECT_FALSE(std::string(table.at("name")).starts_with("MSys"));

    const Json& foreignKey = named(named(schema.at("tables"), "Table1").at("indexes"), "Table2Table1");
    // Parsed values are compared, so the spacing and the order of keys in the text do not matter,
    // while the order of array elements does.
    EXPECT_EQ(foreignKey.at("columns"), Json::parse(R"([{"name": "otherfk1", "descending": false}])"));
    EXPECT_EQ(foreignKey.at("references"), Json::parse(R"({"table": "Table2", "index": ".rC", "primaryTable": false, "enforced": true,
        "cascadeUpdates": false, "cascadeDeletes": true, "cascadeNull": false})"));

    // Table2Table1 cascades deletes but not updates, and Table3Table1 the reverse, so the two
    // flags exchanged would show in either check.
    EXPECT_EQ(names(schema.at("relationships")), (std::vector<std::string>{"Table2Table1", "Table3Table1"}));
    EXPECT_EQ(named(schema.at("relationships"), "Table3Table1"), Json::parse(R"({"name": "Table3Table1",
        "primaryTable": "Table3", "primaryColumns": ["id"], "foreignTable": "Table1", "foreignColumns": ["otherfk2"],
        "enforced": true, "cascadeUpdates": true, "cascadeDeletes": false, "cascadeNull": false,
        "oneToOne": false, "join": "inner"})"));
}

TEST(Tables, LinkedTableNamesItsTarget)
{
    const Json table = named(schemaOf("ace/jackcess-linkerTestV2007.accdb").at("tables"), "Table2");
    EXPECT_EQ(table.at("linked"), true);
    EXPECT_EQ(table.at("target").at("database"), "Z:\\jackcess_test\\linkeeTest.accdb");
    EXPECT_EQ(table.at("target").at("table"), "Table1");
}

TEST(Queries, EveryKindWithItsStoredText)
{
    const Json queries = schemaOf("jet4/jackcess-queryTestV2000.mdb").at("queries");
    std::vector<std::pair<std::string, std::string>> kinds;
    for (const Json& query : queries)
        kinds.emplace_back(query.at("name"), query.at("kind"));
    // The whole list is compared, so a query that is missing, extra or out of place fails as well
    // as a wrong kind.
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, std::string>>{
                         {"AppendQuery", "append"},
                         {"CrosstabQuery", "crosstab"},
                         {"DataDefinitionQuery", "dataDefinition"},
                         {"DeleteQuery", "delete"},
                         {"MakeTableQuery", "makeTable"},
                         {"PassthroughQuery", "passThrough"},
                         {"SelectQuery", "select"},
                         {"UnionQuery", "union"},
                         {"UpdateQuery", "update"},
                     }));
    EXPECT_EQ(named(queries, "DataDefinitionQuery").at("sql"), "CREATE TABLE Table5 (col1 CHAR, col2 CHAR);");
    EXPECT_EQ(named(queries, "PassthroughQuery").at("sql"), "ALTER TABLE Table4 DROP COLUMN col5;");
}

TEST(Databases, ProtectedFileOpensWithItsPasswordOnly)
{
    // The same file is run twice, first without a password, which must fail with a message and no
    // partial document.
    const std::string file = kReal + "protected/mdbreader-password-V2003_with-password.mdb";
    const Outcome refused = run({.arguments = {file}, .program = builtProgram("kova-schema")});
    EXPECT_EQ(exitCode(refused), 1);
    EXPECT_NE(refused.err.find("kova-schema: "), std::string::npos);
    EXPECT_EQ(refused.out, "");

    // The password goes in as one line of standard input, and the file name follows the option.
    const Outcome opened = run({.arguments = {"--password-stdin", file}, .input = "password\n", .program = builtProgram("kova-schema")});
    EXPECT_EQ(exitCode(opened), 0) << opened.err;
    EXPECT_FALSE(Json::parse(opened.out).at("tables").empty());
}

TEST(Databases, OutputThatTakesNothingIsAFailure)
{
    // /dev/full can be opened, but writes to it fail for want of space, so the failure comes only
    // once the document is written out.
    const Outcome outcome = run({.arguments = {kReal + "ace/mdbreader-V2016-withinsertedcol.accdb"},
                                 .outputFile = "/dev/full",
                                 .program = builtProgram("kova-schema")});
    EXPECT_EQ(exitCode(outcome), 1);
    EXPECT_NE(outcome.err.find("Cannot write 'standard output'"), std::string::npos) << outcome.err;
}

TEST(Usage, WrongCommandLinesAndMissingFiles)
{
    struct Case {
        std::vector<std::string> arguments;
        int exit;
    };
    // Exit status 2 stands for a wrong command line, 1 for a file that cannot be read. After "--"
    // the text "--password-stdin" is a file name, and as no such file exists the last case gives
    // 1, not 2.
    for (const Case& c : {Case{{}, 2}, Case{{"a.mdb", "b.mdb"}, 2}, Case{{"--tables", "a.mdb"}, 2},
                          Case{{"/nonexistent/a.mdb"}, 1}, Case{{"--", "--password-stdin"}, 1}}) {
        const Outcome outcome = run({.arguments = c.arguments, .program = builtProgram("kova-schema")});
        EXPECT_EQ(exitCode(outcome), c.exit) << testing::PrintToString(c.arguments) << outcome.err;
        // Errors go to standard error alone, so whoever reads the document from standard output
        // gets nothing.
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(outcome.err.empty());
    }
}

} // namespace
