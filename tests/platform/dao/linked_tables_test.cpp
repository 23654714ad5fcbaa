// Linked tables of the fixtures folder. jackcess-linkerTestV2007.accdb links its Table2 to
// table Table1 of "Z:\jackcess_test\linkeeTest.accdb"; that file is in the fixtures folder as
// jackcess-linkeeTest.accdb, so each case lays out copies under the names the link expects.
// jackcess-odbcLinkerTestV2007.accdb links Ordrar to an ODBC data source.

#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/table_design.h"
#include "platform/dao/workspace.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kova::dao::DaoError;

const fs::path kAce = fs::path(KOVA_FIXTURES) / "real" / "ace";
const fs::path kLinker = kAce / "jackcess-linkerTestV2007.accdb";
const fs::path kLinkee = kAce / "jackcess-linkeeTest.accdb";
const std::string kLinkTarget = "Z:\\jackcess_test\\linkeeTest.accdb";

// Maps drive Z to `folder` (or leaves it unmapped) while the object lives.
class DriveZ {
public:
    explicit DriveZ(const std::optional<fs::path>& folder)
    {
        if (const char* old = std::getenv("KOVA_DRIVE_Z"))
            saved_ = old;
        if (folder)
            ::setenv("KOVA_DRIVE_Z", folder->c_str(), 1);
        else
            ::unsetenv("KOVA_DRIVE_Z");
    }
    ~DriveZ()
    {
        if (saved_)
            ::setenv("KOVA_DRIVE_Z", saved_->c_str(), 1);
        else
            ::unsetenv("KOVA_DRIVE_Z");
    }
    DriveZ(const DriveZ&) = delete;
    DriveZ& operator=(const DriveZ&) = delete;

private:
    std::optional<std::string> saved_;
};

void copyTo(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to);
}

struct Records {
    std::vector<kova::dao::FieldDef> fields;
    std::int64_t count = 0;
    std::vector<kova::jet::Value> first;
};

Records readTable(const fs::path& file, const std::string& table)
{
    kova::dao::DataControl control;
    control.databaseName = file.string();
    control.recordSource = table;
    control.refresh();
    Records out;
    out.fields = kova::dao::DBEngine::workspace(0).openDatabase(file.string())->tableDef(table).fields();
    kova::dao::Recordset& records = control.recordset();
    out.count = records.recordCount();
    if (!records.eof())
        for (int i = 0; i < records.fieldCount(); ++i)
            out.first.push_back(records.field(i).value);
    return out;
}

std::string fieldList(const std::vector<kova::dao::FieldDef>& fields)
{
    std::string out;
    for (const auto& f : fields)
        out += f.name + ":" + std::to_string(f.type) + " ";
    return out;
}

// The linked file is found where the link names it (drive Z mapped), in any letter case as on
// Windows, or else under its own name next to the linking database.
TEST(LinkedTable, ReadsTheRecordsOfTheLinkedFile)
{
    const Records direct = readTable(kLinkee, "Table1");
    ASSERT_GT(direct.count, 0);
    ASSERT_FALSE(direct.first.empty());

    struct Case {
        const char* name;
        bool mapDriveZ;
        fs::path linkee; // relative to the linker's folder, or to drive Z's folder when mapped
    };
    const Case cases[] = {
        {"next to the linking database", false, "linkeeTest.accdb"},
        {"next to it, other letter case", false, "LINKEETEST.ACCDB"},
        {"on mapped drive Z", true, fs::path("jackcess_test") / "linkeeTest.accdb"},
        {"on mapped drive Z, other letter case", true, fs::path("JACKCESS_TEST") / "LinkeeTest.Accdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kova::test::ScratchFolder linking, driveZ;
        const fs::path linker = linking.path() / "linker.accdb";
        copyTo(kLinker, linker);
        copyTo(kLinkee, (c.mapDriveZ ? driveZ.path() : linking.path()) / c.linkee);
        DriveZ drive(c.mapDriveZ ? std::optional(driveZ.path()) : std::nullopt);

        try {
            auto database = kova::dao::DBEngine::workspace(0).openDatabase(linker.string());
            EXPECT_NE(database->tableDef("Table2").attributes() & kova::dao::kAttachedTable, 0u);
            const Records linked = readTable(linker, "Table2");
            EXPECT_EQ(fieldList(linked.fields), fieldList(direct.fields));
            EXPECT_EQ(linked.count, direct.count);
            EXPECT_EQ(linked.first, direct.first);
        } catch (const DaoError& e) {
            ADD_FAILURE() << "DaoError " << e.number() << ": " << e.description();
        }
    }
}

// Without the linked file the database still opens and lists the link; only reading the linked
// table fails, and it says which file it looked for.
TEST(LinkedTable, MissingLinkedFileFailsOnlyThatTable)
{
    struct Case {
        const char* name;
        bool mapDriveZ; // to an empty folder
    };
    for (const Case& c : {Case{"drive Z unmapped", false}, Case{"drive Z mapped, file absent", true}}) {
        SCOPED_TRACE(c.name);
        kova::test::ScratchFolder linking, driveZ;
        const fs::path linker = linking.path() / "linker.accdb";
        copyTo(kLinker, linker);
        DriveZ drive(c.mapDriveZ ? std::optional(driveZ.path()) : std::nullopt);

        std::shared_ptr<kova::dao::Database> database;
        ASSERT_NO_THROW(database = kova::dao::DBEngine::workspace(0).openDatabase(linker.string()));
        kova::dao::TableDef* table = nullptr;
        ASSERT_NO_THROW(table = &database->tableDef("Table2"));
        EXPECT_NE(table->attributes() & kova::dao::kAttachedTable, 0u);

        kova::dao::DataControl control;
        control.databaseName = linker.string();
        control.recordSource = "Table1"; // the local table reads as usual
        ASSERT_NO_THROW(control.refresh());
        EXPECT_EQ(control.recordset().recordCount(), 1);

        control.recordSource = "Table2";
        try {
            control.refresh();
            ADD_FAILURE() << "the linked table opened without its file";
        } catch (const DaoError& e) {
            EXPECT_NE(e.description().find(kLinkTarget), std::string::npos) << e.description();
        }
        EXPECT_THROW(control.recordset(), DaoError) << "the previous record set stays open";
    }
}

std::vector<std::string> designSummary(const kova::dao::TableDesign& design)
{
    std::vector<std::string> out;
    for (const auto& f : design.fields)
        out.push_back("field " + f.name + "#" + std::to_string(f.columnNumber) + " "
                      + std::to_string(f.properties.size()) + " properties");
    for (const auto& index : design.indexes) {
        std::string line = "index " + index.name + (index.primaryKey ? " primary" : "") + " (";
        for (const auto& c : index.columns)
            line += c.name + " ";
        out.push_back(line + ")");
    }
    out.push_back(std::to_string(design.properties.size()) + " table properties");
    out.push_back(design.propertiesError + design.indexesError);
    return out;
}

// The design of a table linked to another Access file is that of the table there, fields,
// properties and indexes; without the file it is an error, as the fields are.
TEST(LinkedTable, DesignIsTheLinkedFilesTable)
{
    kova::test::ScratchFolder linking;
    const fs::path linker = linking.path() / "linker.accdb";
    copyTo(kLinker, linker);
    DriveZ drive(std::nullopt);
    try {
        auto database = kova::dao::DBEngine::workspace(0).openDatabase(linker.string());
        EXPECT_THROW(database->tableDef("Table2").design(), DaoError);
        copyTo(kLinkee, linking.path() / "linkeeTest.accdb");
        auto again = kova::dao::DBEngine::workspace(0).openDatabase(linker.string());
        const kova::dao::TableDesign linked = again->tableDef("Table2").design();
        const kova::dao::TableDesign direct =
            kova::dao::DBEngine::workspace(0).openDatabase(kLinkee.string())->tableDef("Table1").design();
        EXPECT_EQ(designSummary(linked), designSummary(direct));
        EXPECT_EQ(designSummary(linked).at(2), "index PrimaryKey primary (ID )");
    } catch (const DaoError& e) {
        ADD_FAILURE() << "DaoError " << e.number() << ": " << e.description();
    }
}

// An ODBC link has a local definition, so its fields list; its records are out of reach.
TEST(LinkedTable, OdbcLinkListsFieldsButHasNoRecords)
{
    const fs::path file = kAce / "jackcess-odbcLinkerTestV2007.accdb";
    auto database = kova::dao::DBEngine::workspace(0).openDatabase(file.string());
    kova::dao::TableDef& table = database->tableDef("Ordrar");
    EXPECT_NE(table.attributes() & kova::dao::kAttachedOdbc, 0u);
    EXPECT_EQ(table.attributes() & kova::dao::kAttachedTable, 0u);

    // The definition on page 127 has 20 columns; names are UTF-16 there.
    const auto& fields = table.fields();
    ASSERT_EQ(fields.size(), 20u);
    EXPECT_EQ(fields.front().name, "ID");
    EXPECT_EQ(fields[1].name, "Kund f\xc3\xb6retag");
    EXPECT_EQ(fields.back().name, "Web status");

    // Its design is the local definition's, with the properties of its own catalog entry.
    const kova::dao::TableDesign design = table.design();
    ASSERT_EQ(design.fields.size(), 20u);
    EXPECT_EQ(design.fields[1].name, "Kund f\xc3\xb6retag");
    ASSERT_EQ(design.indexes.size(), 5u);
    EXPECT_EQ(design.indexes[0].name, "aaaaaOrdrar_PK");
    EXPECT_TRUE(design.indexes[0].primaryKey);
    EXPECT_FALSE(design.properties.empty());
    EXPECT_EQ(design.propertiesError + design.indexesError, "");

    kova::dao::DataControl control;
    control.databaseName = file.string();
    control.recordSource = "Ordrar";
    try {
        control.refresh();
        ADD_FAILURE() << "the ODBC table opened";
    } catch (const DaoError& e) {
        EXPECT_EQ(e.number(), kova::dao::kOdbcFailed) << e.description();
    }
}

} // namespace
