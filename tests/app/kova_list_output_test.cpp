// The real kova-list executable on a database that the test database generator writes, run with
// the standard library and POSIX alone, so that it also runs in a build without Qt: the listing,
// its messages on standard error, one record's field text box (also of a real file's complex
// fields), the exit status when the database does not open, and the salvage of damaged copies.

#include "app/terminal_text.h"
#include "generator.h"
#include "platform/dao/data_control.h"
#include "platform/dao/workspace.h"
#include "platform/jet/salvage.h"
#include "support/built_program.h"
#include "support/damaged_copy.h"
#include "tables/table_list_entry.h"
#include "viewer/record_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kova {
namespace {

using kova::test::builtProgram;
namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class KovaListOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("kova-list-output-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs kova-list with `arguments`, its standard output and error into files.
    Outcome kovaList(std::vector<std::string> arguments)
    {
        const std::string out = (folder_ / "out").string(), err = (folder_ / "err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        arguments.insert(arguments.begin(), builtProgram("kova-list"));
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, builtProgram("kova-list"), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << "kova-list cannot be started";
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << "kova-list did not exit";
        return {WEXITSTATUS(status), contents(out), contents(err)};
    }

    fs::path folder_;
};

TEST_F(KovaListOutput, ListingRecordAndFailure)
{
    const std::string database = (folder_ / "listed.mdb").string();
    generator::ColumnDescription id{"Id", generator::ColumnKind::Long};
    id.counter = true;
    const generator::ColumnDescription when{"When", generator::ColumnKind::DateTime};
    const generator::ColumnDescription text{"Text", generator::ColumnKind::Text};
    generator::writeDatabase({.tables = {{.name = "Values", .columns = {id, when, text}, .rows = 3},
                                         {.name = "With Blank", .columns = {id}, .rows = 0},
                                         {.name = "MSysOwn", .columns = {id}, .rows = 1}},
                              .links = {{"Gone", "C:\\nowhere\\missing.mdb", "Remote"}}},
                             database);

    const Outcome listing = kovaList({database});
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_EQ(listing.out, tables::uncountedTableListEntry("Gone") + '\n' + tables::tableListEntry(3, "Values") + '\n'
                               + tables::tableListEntry(0, "With Blank") + '\n');
    EXPECT_NE(listing.err.find("kova-list: table 'Gone': "), std::string::npos) << listing.err;
    EXPECT_NE(listing.err.find("kova-list: Warning - Table name has an embedded blank"), std::string::npos)
        << listing.err;

    // The field text box as the record viewer builds it, in the same locale.
    std::shared_ptr<dao::Database> opened = dao::DBEngine::workspace(0).openDatabase(database);
    dao::DataControl data;
    data.databaseName = database;
    data.recordSource = "Values";
    data.refresh();
    const viewer::RecordText expected = viewer::recordText(opened->tableDef("Values").fields(), data, 2);
    ASSERT_EQ(expected.lines.size(), 3u);
    const Outcome record = kovaList({database, "Values", "2"});
    EXPECT_EQ(record.exitCode, 0) << record.err;
    EXPECT_EQ(record.out, expected.text + '\n');
    EXPECT_EQ(record.err, "");

    const Outcome missing = kovaList({(folder_ / "missing.mdb").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("missing.mdb"), std::string::npos) << missing.err;
}

// --format json: one document that a standard parser reads, with what the text listing gives:
// the tables in its order with their counts, null and the reason for a table that cannot be
// counted, each table's warnings, the listing's own; names whole, their control characters in
// JSON's escapes.
TEST_F(KovaListOutput, JsonListingHoldsWhatTheTextListingGives)
{
    const std::string database = (folder_ / "json.mdb").string();
    const generator::ColumnDescription id{"Id", generator::ColumnKind::Long};
    generator::DatabaseDescription description{.tables = {{.name = "Values", .columns = {id}, .rows = 3},
                                                          {.name = "Esc\x1b]0;x", .columns = {id}, .rows = 1}},
                                               .links = {{"Gone", "C:\\nowhere\\missing.mdb", "Remote"}}};
    for (int i = 10; i < 22; ++i) // two more names with blanks than the listing warns about one by one
        description.tables.push_back({.name = "B " + std::to_string(i), .columns = {id}, .rows = 0});
    generator::writeDatabase(description, database);

    const Outcome text = kovaList({database});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const Outcome listing = kovaList({"--format", "json", database});
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_EQ(listing.err, "");
    const nlohmann::json document = nlohmann::json::parse(listing.out);

    std::string entries; // as the text listing writes them, but for escaping
    std::string escaped;
    int warned = 0;
    for (const nlohmann::json& table : document.at("tables")) {
        const std::string name = table.at("name");
        if (table.at("records").is_null()) {
            entries += tables::uncountedTableListEntry(name) + '\n';
            escaped += app::terminalSafe(tables::uncountedTableListEntry(name)) + '\n';
            EXPECT_EQ(name, "Gone");
            const std::string reason = table.at("reason");
            EXPECT_FALSE(reason.empty());
            EXPECT_NE(text.err.find("kova-list: table 'Gone': " + reason), std::string::npos) << text.err;
        } else {
            entries += tables::tableListEntry(table.at("records").get<std::int64_t>(), name) + '\n';
            escaped += app::terminalSafe(tables::tableListEntry(table.at("records").get<std::int64_t>(), name)) + '\n';
            EXPECT_TRUE(table.at("reason").is_null()) << name;
        }
        warned += static_cast<int>(table.at("warnings").size());
    }
    // The text listing escapes the name's control characters; the JSON string holds them as they are.
    EXPECT_NE(entries.find(tables::tableListEntry(1, "Esc\x1b]0;x")), std::string::npos) << entries;
    EXPECT_EQ(listing.out.find('\x1b'), std::string::npos) << "a control character written as it is";
    EXPECT_EQ(text.out, escaped);
    EXPECT_EQ(warned, 10);
    EXPECT_EQ(document.at("warnings"), nlohmann::json::array({"Warning - 2 more table names have an embedded blank."}));
}

// Attachments, multi-values and a version history show their content, as the viewer shows it.
TEST_F(KovaListOutput, ComplexFieldsShowTheirContent)
{
    const std::string database = std::string(KOVA_FIXTURES) + "/real/ace/jackcess-complexDataTestV2007.accdb";
    const Outcome row2 = kovaList({database, "Table1", "2"});
    EXPECT_EQ(row2.exitCode, 0) << row2.err;
    EXPECT_EQ(row2.out, "id                  row2\r\n"
                        "VersionHistory_F5F89row2-memo (12 Sep 2011 21:21:02)\r\n"
                        "memo-data           row2-memo\r\n"
                        "append-memo-data    row2-memo\r\n"
                        "multi-value-data    value1; value4\r\n"
                        "attach-data         test_data.txt (38 bytes); test_data2.txt (43 bytes)\n");
    const Outcome row3 = kovaList({database, "Table1", "3"});
    EXPECT_NE(row3.out.find("VersionHistory_F5F89row3-memo (12 Sep 2011 21:21:19); row3-memo-revised (12 Sep 2011 "
                            "21:22:33); row3-memo-again (12 Sep 2011 21:22:45)\r\n"),
              std::string::npos)
        << row3.out;
    EXPECT_NE(row3.out.find("\r\nattach-data         \n"), std::string::npos) << row3.out;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file)
{
    const std::string text = contents(file);
    return {text.begin(), text.end()};
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The first data page of a table and its definition page, as a salvage read of the sound file
// finds them.
std::pair<std::uint32_t, std::uint32_t> pagesOf(const fs::path& database, const std::string& table)
{
    jet::Salvage salvage(database);
    for (const jet::CatalogEntry& entry : salvage.tables()) {
        if (entry.name != table)
            continue;
        std::uint32_t first = 0;
        salvage.read(entry, [&](jet::SalvagedRecord& r) { first = first == 0 ? r.page : first; });
        return {first, static_cast<std::uint32_t>(entry.id)};
    }
    return {0, 0};
}

// --salvage lists the records that still read and exits by what was lost: 0 for nothing, 4 for
// some, 1 when nothing could be read.
TEST_F(KovaListOutput, SalvageListsWhatStillReadsAndExitsByWhatWasLost)
{
    const fs::path sound = folder_ / "sound.mdb";
    const generator::ColumnDescription id{"Id", generator::ColumnKind::Long};
    const generator::ColumnDescription name{"Name", generator::ColumnKind::Text};
    generator::writeDatabase({.tables = {{.name = "Big", .columns = {id, name}, .rows = 900},
                                         {.name = "Small", .columns = {id}, .rows = 3}}},
                             sound);
    const auto [bigPage, bigDefinition] = pagesOf(sound, "Big");
    ASSERT_NE(bigPage, 0u);

    const Outcome whole = kovaList({"--salvage", sound.string()});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.out, kovaList({sound.string()}).out);
    EXPECT_NE(whole.err.find("903 records read, 0 rows lost, 0 pages that cannot be read: nothing lost"),
              std::string::npos)
        << whole.err;

    const auto damagedCopy = [&](const test::Damage& damage) {
        const fs::path copy = folder_ / "damaged.mdb";
        writeBytes(copy, test::damagedCopy(bytesOf(sound), damage));
        return copy.string();
    };

    // A data page of Big zeroed: Big keeps the records of its other pages.
    const std::string zeroed = damagedCopy({test::DamageKind::ZeroPage, bigPage});
    const Outcome partly = kovaList({"--salvage", zeroed});
    EXPECT_EQ(partly.exitCode, 4) << partly.err;
    EXPECT_EQ(partly.out.find(tables::tableListEntry(900, "Big")), std::string::npos) << partly.out;
    EXPECT_NE(partly.out.find(tables::tableListEntry(3, "Small")), std::string::npos) << partly.out;
    EXPECT_NE(partly.err.find("kova-list: salvage: table 'Big': page " + std::to_string(bigPage)), std::string::npos)
        << partly.err;

    // The catalog's definition zeroed: the normal opening fails, the salvage recovers the tables.
    const std::string noCatalog = damagedCopy({test::DamageKind::ZeroPage, 2});
    EXPECT_EQ(kovaList({noCatalog}).exitCode, 1);
    const Outcome recovered = kovaList({"--salvage", "--", noCatalog});
    EXPECT_EQ(recovered.exitCode, 4) << recovered.err;
    EXPECT_NE(recovered.out.find(tables::tableListEntry(900, "Recovered table " + std::to_string(bigDefinition))),
              std::string::npos)
        << recovered.out;
    EXPECT_NE(recovered.err.find("does not open normally"), std::string::npos) << recovered.err;

    // Every definition of a user table zeroed: nothing can be read.
    const std::uint32_t smallDefinition = pagesOf(sound, "Small").second;
    const std::vector<std::uint8_t> noBig = test::damagedCopy(bytesOf(sound), {test::DamageKind::ZeroPage, bigDefinition});
    const std::string nothing = (folder_ / "none.mdb").string();
    writeBytes(nothing, test::damagedCopy(noBig, {test::DamageKind::ZeroPage, smallDefinition}));
    const Outcome lost = kovaList({"--salvage", nothing});
    EXPECT_EQ(lost.exitCode, 1) << lost.err;
    EXPECT_EQ(lost.out, tables::uncountedTableListEntry("Big") + '\n' + tables::uncountedTableListEntry("Small") + '\n');

    // Wrong lines and files that cannot be opened at all.
    EXPECT_EQ(kovaList({"--salvage"}).exitCode, 2);
    EXPECT_EQ(kovaList({"--salvage", sound.string(), "Big", "1"}).exitCode, 2);
    EXPECT_EQ(kovaList({"--salvage", (folder_ / "missing.mdb").string()}).exitCode, 1);
    writeBytes(folder_ / "text.mdb", std::vector<std::uint8_t>(10000, 'x'));
    EXPECT_EQ(kovaList({"--salvage", (folder_ / "text.mdb").string()}).exitCode, 1);
}

} // namespace
} // namespace kova

int main(int argc, char** argv)
{
    // kova-list and this test format dates in one fixed locale, which kova-list inherits.
    ::setenv("LC_ALL", "C", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
