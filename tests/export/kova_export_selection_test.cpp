// kova-export's JSON array and its choice of records and fields, through the real executable on
// generated files: the array parses with a standard JSON parser and holds the objects of JSON
// Lines; --limit and --columns take the records and fields they name, in every format; a field
// name that the table lacks is a usage error that lists the fields.

#include "export_run.h"
#include "generated_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kova::exporting::test;
using kova::generator::ColumnDescription;
using kova::generator::ColumnKind;
using kova::generator::TableDescription;
using Json = nlohmann::ordered_json; // keeps the order of the keys, which is the order of the fields

// Every line of JSON Lines, parsed.
std::vector<Json> jsonLines(const std::string& text)
{
    std::vector<Json> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        records.push_back(Json::parse(line));
    return records;
}

Json exported(const std::vector<std::string>& arguments)
{
    const Outcome outcome = run({.arguments = arguments});
    EXPECT_EQ(exitCode(outcome), 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    return Json::parse(outcome.out); // a parse error fails the test with the reason
}

TEST(Json, OneArrayOfTheObjectsOfJsonLines)
{
    const kova::generator::test::GeneratedFile file({{
        TableDescription{.name = "Every", .columns = kova::generator::test::everyKind(), .rows = 40, .nullRate = 0.2},
        TableDescription{.name = "Empty", .columns = {{"Id", ColumnKind::Long}}, .rows = 0},
    }});
    const std::string database = file.path().string();
    for (const char* table : {"Every", "Empty"}) {
        SCOPED_TRACE(table);
        const Outcome lines = run({.arguments = {"--format", "jsonl", database, table}});
        ASSERT_EQ(exitCode(lines), 0) << lines.err;
        const Json array = exported({"--format", "json", database, table});
        ASSERT_TRUE(array.is_array());
        EXPECT_EQ(array, Json(jsonLines(lines.out)));
    }
}

TEST(Selection, LimitAndColumnsInEveryFormat)
{
    const kova::generator::test::GeneratedFile file({{TableDescription{
        .name = "People",
        .columns = {{"Id", ColumnKind::Long}, {"a,b", ColumnKind::Text, 20}, {"Say \"hi\"", ColumnKind::Double},
                    {" Blank", ColumnKind::Text, 10}},
        .rows = 5,
        .nullRate = 0.1}}});
    const std::string database = file.path().string();
    const std::vector<Json> all = jsonLines(run({.arguments = {"--format", "jsonl", database, "People"}}).out);
    ASSERT_EQ(all.size(), 5u);

    const struct {
        std::vector<std::string> options;
        std::size_t records;
        std::vector<std::string> fields;  // as in the table, in the order asked for; empty for all
        std::vector<std::string> keys{};  // when the keys differ from the fields
    } cases[] = {
        {{"--limit", "2"}, 2, {}},
        {{"--limit", "0"}, 0, {}},
        {{"--limit", "5"}, 5, {}},
        {{"--limit", "9223372036854775807"}, 5, {}},
        {{"--columns", "\"a,b\",Id"}, 5, {"a,b", "Id"}},
        {{"--columns", "\"Say \"\"hi\"\"\",\" Blank\""}, 5, {"Say \"hi\"", " Blank"}},
        {{"--columns", "id"}, 5, {"Id"}}, // names compare as Access compares them
        {{"--columns", "Id,Id", "--limit", "3"}, 3, {"Id", "Id"}, {"Id", "Id (2)"}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& option : c.options)
            line += option + " ";
        SCOPED_TRACE(line);
        Json expected = Json::array();
        for (std::size_t i = 0; i < c.records; ++i) {
            if (c.fields.empty()) {
                expected.push_back(all[i]);
                continue;
            }
            Json record = Json::object();
            for (std::size_t f = 0; f < c.fields.size(); ++f)
                record[c.keys.empty() ? c.fields[f] : c.keys[f]] = all[i].at(c.fields[f]);
            expected.push_back(record);
        }
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--format", "json", database, "People"});
        EXPECT_EQ(exported(arguments), expected);
        arguments[arguments.size() - 3] = "jsonl";
        const Outcome lines = run({.arguments = arguments});
        EXPECT_EQ(Json(jsonLines(lines.out)), expected) << lines.err;
        // CSV: the header row and one row a record.
        arguments[arguments.size() - 3] = "csv";
        const Outcome csv = run({.arguments = arguments});
        EXPECT_EQ(exitCode(csv), 0) << csv.err;
        std::size_t rows = 0;
        for (std::size_t at = csv.out.find("\r\n"); at != std::string::npos; at = csv.out.find("\r\n", at + 2))
            ++rows;
        EXPECT_EQ(rows, c.records + 1) << csv.out;
    }
    const Outcome csv = run({.arguments = {"--columns", "\"a,b\", Blank", "--limit", "0", database, "People"}});
    EXPECT_EQ(csv.out, "\"a,b\", Blank\r\n") << csv.err;

    const Outcome unknown = run({.arguments = {"--columns", "Id,Nope", database, "People"}});
    EXPECT_EQ(exitCode(unknown), 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_TRUE(unknown.err.starts_with("kova-export: table 'People' has no field 'Nope'. Its fields are:\n"
                                        "  Id\n  a,b\n  Say \"hi\"\n   Blank\nusage: kova-export "))
        << unknown.err;
}

} // namespace
