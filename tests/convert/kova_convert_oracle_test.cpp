// The keys, indexes and foreign keys of every real file converted into SQLite, against what an
// independent reader of Access files gives for the same file (one JSON document per file beside
// the test data). Each primary key, index and enforced relationship of the reader's account is in
// the SQLite file with its columns in order, its direction, uniqueness and cascades, unless the
// conversion's report says why it was not kept.

#include "export_run.h"
#include "sqlite_file.h"
#include "support/built_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using kova::test::builtProgram;
using namespace kova::exporting::test;
using kova::convert::test::SqliteFile;
using kova::test::ScratchFolder;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// The accounts under `kOracle` mirror this folder, so a path relative to one root, less its
// `.json`, names the database under the other.
const fs::path kReal = fs::path(KOVA_FIXTURES) / "real";
const fs::path kOracle = KOVA_SCHEMA_ORACLE;

// `sql` with `name` put in as a quoted SQLite string.
std::string withName(const char* sql, const std::string& name)
{
    // `%Q` puts the name in single quotes and doubles those inside it: O'Neil becomes 'O''Neil'.
    // `sql` itself is the format, so it needs exactly one `%Q` and no other percent sign. SQLite
    // allocates the text, which is why it is copied and then released with `sqlite3_free`.
    char* text = sqlite3_mprintf(sql, name.c_str());
    std::string result(text);
    sqlite3_free(text);
    return result;
}

// The target's name of a table or of a field of a table, after the conversion's renames.
class Names {
public:
    // Reads the report's two lists: renames, found again by what was renamed and its old name, and
    // losses, of which only the description is kept.
    explicit Names(const Json& report)
    {
        for (const Json& rename : report.at("renames"))
            renames_[{rename.at("what").get<std::string>(), rename.at("from").get<std::string>()}] = rename.at("to");
        for (const Json& lost : report.at("not_kept"))
            notKept_.push_back(lost.at("what").get<std::string>());
    }

    std::string table(const std::string& name) const { return renamed("table", name); }
    std::string field(const std::string& table, const std::string& name) const
    {
        // The report lists a field's rename under its table's name in the target, so the table's
        // own rename is applied first: for a table A that became A_2 the key is "field of table
        // A_2".
        return renamed("field of table " + this->table(table), name);
    }
    // Compares the whole text, so a caller must word `what` exactly as the report does, with the
    // names of the source database rather than the target's.
    bool reported(const std::string& what) const
    {
        return std::find(notKept_.begin(), notKept_.end(), what) != notKept_.end();
    }

private:
    std::string renamed(const std::string& what, const std::string& name) const
    {
        // A name that the report does not list was kept, and comes back unchanged.
        const auto found = renames_.find({what, name});
        return found == renames_.end() ? name : found->second;
    }

    std::map<std::pair<std::string, std::string>, std::string> renames_;
    std::vector<std::string> notKept_;
};

// Lists an index's columns as text for comparison with `sqliteColumns`. `table` is the source's
// name, because `field` translates it itself.
std::string columnsOf(const Json& index, const Names& names, const std::string& table)
{
    std::string list;
    for (const Json& column : index.at("columns"))
        list += names.field(table, column.at("name")) + (column.at("ascending").get<bool>() ? "" : " DESC") + ',';
    return list;
}

// The SQLite index's columns in the same form: "a,b DESC,".
std::string sqliteColumns(const SqliteFile& file, const std::string& index)
{
    std::string list;
    // `index_xinfo`, unlike `index_info`, gives each column's direction, but it also lists the
    // columns that SQLite appends to find the row; `WHERE key` leaves those out.
    for (const std::string& row : file.rows(withName("SELECT name, desc FROM pragma_index_xinfo(%Q) WHERE key ORDER BY seqno", index))) {
        // The direction follows the last bar, so a bar within the column's name does no harm:
        // "b|1" becomes "b DESC,".
        const std::size_t bar = row.rfind('|');
        list += row.substr(0, bar) + (row.substr(bar + 1) == "1" ? " DESC" : "") + ',';
    }
    return list;
}

// Goes from the reader's account to the SQLite file, so an index that only the SQLite file has
// goes unnoticed.
void checkTable(const SqliteFile& file, const Json& table, const Names& names, const std::string& database)
{
    const std::string name = names.table(table.at("name"));
    for (const Json& index : table.at("indexes")) {
        if (index.at("foreignKey").get<bool>())
            continue; // a relationship's index: checked as its foreign key
        const std::string indexName = index.at("name");
        if (names.reported("index " + indexName + " of table " + table.at("name").get<std::string>()))
            continue;
        const std::string expected = columnsOf(index, names, table.at("name"));
        if (index.at("primaryKey").get<bool>()) {
            std::string key;
            // `pk` is a column's place in the primary key counted from 1, and 0 outside it.
            // Ordering by it gives the key's order, which may differ from the table's.
            for (const std::string& column :
                 file.rows(withName("SELECT name FROM pragma_table_info(%Q) WHERE pk > 0 ORDER BY pk", name)))
                key += column + ',';
            // The direction of a primary key column is in the table's SQL; the key's columns here.
            std::string ascending = expected;
            // Turns "a,b DESC," into "a,b,": `table_info` tells nothing of direction, so the
            // expected side must lose it too.
            for (std::size_t at; (at = ascending.find(" DESC")) != std::string::npos;)
                ascending.erase(at, 5);
            EXPECT_EQ(key, ascending) << database << ' ' << name << ' ' << indexName;
            continue;
        }
        // Index names are unique across a whole SQLite schema, not per table, so the converted
        // index carries its table's target name in front.
        const std::string target = name + '.' + indexName;
        EXPECT_EQ(sqliteColumns(file, target), expected) << database << ' ' << target;
        // Two calls, since `withName` fills in one name each. An index missing from the list gives
        // no row at all, which differs from both "1" and "0" and so fails as well.
        EXPECT_EQ(file.rows(withName("SELECT \"unique\" FROM pragma_index_list(%Q) WHERE name = ", name) +
                            withName("%Q", target)),
                  std::vector<std::string>{index.at("unique").get<bool>() ? "1" : "0"})
            << database << ' ' << target;
    }
}

// The account's "from" table is the one referred to and its "to" table holds the foreign key;
// SQLite keeps the key with the latter, so the two change places here.
void checkRelationship(const SqliteFile& file, const Json& relation, const Names& names, const std::string& database)
{
    const std::string relationName = relation.at("name");
    if (relation.at("system").get<bool>() || !relation.at("enforced").get<bool>() ||
        names.reported("relationship " + relationName))
        return;
    const std::string child = names.table(relation.at("toTable"));
    const std::string parent = names.table(relation.at("fromTable"));
    std::string expected;
    const Json& from = relation.at("toColumns");
    const Json& to = relation.at("fromColumns");
    for (std::size_t i = 0; i < from.size(); ++i)
        expected += names.field(relation.at("toTable"), from[i]) + '>' + names.field(relation.at("fromTable"), to[i]) + ',';
    const std::string onUpdate = relation.at("cascadeUpdates").get<bool>() ? "CASCADE" : "NO ACTION";
    // Deleting with cascade takes precedence over setting null when the account has both. NO
    // ACTION is what SQLite reports for a key declared without an action.
    const std::string onDelete = relation.at("cascadeDeletes").get<bool>() ? "CASCADE"
                                 : relation.at("cascadeNull").get<bool>() ? "SET NULL"
                                                                          : "NO ACTION";
    // Foreign keys of the child table to the parent: each one's column pairs, then its actions.
    struct Key {
        std::string columns;
        std::string actions;
    };
    std::map<std::string, Key> keys;
    const std::string select = withName("SELECT id, \"from\", \"to\", on_update, on_delete FROM pragma_foreign_key_list(%Q) "
                                        "WHERE \"table\" = ", child) + withName("%Q ORDER BY id, seq", parent);
    for (const std::string& row : file.rows(select)) {
        // For "0|otherfk1|id|NO ACTION|CASCADE" the bars are at 1, 10, 13 and 23, giving the
        // columns "otherfk1>id," and the actions "NO ACTION CASCADE".
        const std::size_t a = row.find('|'), b = row.find('|', a + 1), c = row.find('|', b + 1), d = row.find('|', c + 1);
        Key& key = keys[row.substr(0, a)];
        key.columns += row.substr(a + 1, b - a - 1) + '>' + row.substr(b + 1, c - b - 1) + ',';
        key.actions = row.substr(c + 1, d - c - 1) + ' ' + row.substr(d + 1);
    }
    // A child may refer to the same parent through several keys; one that agrees in both columns
    // and actions is enough.
    const bool found = std::any_of(keys.begin(), keys.end(), [&](const auto& key) {
        return key.second.columns == expected && key.second.actions == onUpdate + ' ' + onDelete;
    });
    EXPECT_TRUE(found) << database << ' ' << relationName << ": " << child << " (" << expected << ") to " << parent
                       << " on update " << onUpdate << " on delete " << onDelete;
}

TEST(Oracle, KeysIndexesAndForeignKeysAsAnIndependentReaderGivesThem)
{
    if (!fs::is_directory(kOracle))
        GTEST_SKIP() << "no independent reader's account at " << kOracle;
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kOracle)) {
        if (entry.path().extension() != ".json")
            continue;
        // Taking off the last extension leaves the database's own: "x.mdb.json" becomes "x.mdb".
        const fs::path relative = fs::relative(entry.path(), kOracle).replace_extension();
        const fs::path database = kReal / relative;
        const Json oracle = Json::parse(kova::test::readFile(entry.path()));
        if (relative.string().starts_with("protected") || oracle.contains("encrypted") || !fs::exists(database))
            continue;
        ++files;
        const ScratchFolder folder;
        const fs::path target = folder / "out.sqlite";
        const fs::path report = folder / "report.json";
        const Outcome outcome = run({.arguments = {"--no-verify", "--report", report.string(), database.string(), target.string()},
                                     .program = builtProgram("kova-convert")});
        // Ends the whole test at the first failed conversion, as there would be no report or
        // target to read.
        ASSERT_EQ(exitCode(outcome), 0) << database << '\n' << outcome.err;
        const Names names(Json::parse(kova::test::readFile(report)));
        const SqliteFile file(target);
        for (const Json& table : oracle.at("tables")) {
            const std::string name = table.at("name");
            if (table.value("linked", false) || name.starts_with("MSys"))
                continue;
            // A table may be absent from the target only if the report says so, in either of its
            // two wordings; its indexes then have nothing to be compared with.
            if (file.rows(withName("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = %Q", names.table(name))).empty()) {
                EXPECT_TRUE(names.reported("table " + name) || names.reported("linked table " + name)) << database << ' ' << name;
                continue;
            }
            checkTable(file, table, names, relative.string());
        }
        for (const Json& relation : oracle.at("relationships"))
            checkRelationship(file, relation, names, relative.string());
    }
    // Guards against passing with next to nothing compared, as when the accounts no longer match
    // the databases' paths.
    EXPECT_GT(files, 60);
}

} // namespace
