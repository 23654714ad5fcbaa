// The design of tables in real files (TableDef::design): indexes as their definitions store them,
// written out by hand from the bytes of each definition; properties of fields and tables; the
// order of the fields. Then the same files with a part of their design damaged in memory: each
// damage is an error of its part of the design, and the records still read.

#include "platform/dao/dao_error.h"
#include "platform/dao/field_type.h"
#include "platform/dao/record_count.h"
#include "platform/dao/recordset.h"
#include "platform/dao/table_design.h"
#include "platform/dao/workspace.h"
#include "platform/jet/database.h"
#include "support/fixtures.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace dao = kova::dao;
namespace jet = kova::jet;

dao::TableDesign designOf(const fs::path& file, const std::string& table)
{
    return dao::DBEngine::workspace(0).openDatabase(file.string())->tableDef(table).design();
}

// "name [primary] [unique] [ignore-nulls] [required] (column, -descending) [-> table.index
// [primary-side] [cascade-updates] [cascade-deletes] [cascade-null]]"
std::string describe(const dao::IndexDesign& index)
{
    std::string out = index.name;
    out += index.primaryKey ? " primary" : "";
    out += index.unique ? " unique" : "";
    out += index.ignoreNulls ? " ignore-nulls" : "";
    out += index.required ? " required" : "";
    out += " (";
    for (std::size_t i = 0; i < index.columns.size(); ++i)
        out += (i ? ", " : "") + std::string(index.columns[i].descending ? "-" : "") + index.columns[i].name;
    out += ")";
    if (const auto& ref = index.references) {
        out += " -> " + ref->table + "." + ref->index;
        out += ref->primaryTable ? " primary-side" : "";
        out += ref->enforced ? "" : " not-enforced";
        out += ref->cascadeUpdates ? " cascade-updates" : "";
        out += ref->cascadeDeletes ? " cascade-deletes" : "";
        out += ref->cascadeNull ? " cascade-null" : "";
    }
    return out;
}

std::vector<std::string> indexesOf(const dao::TableDesign& design)
{
    std::vector<std::string> out;
    for (const dao::IndexDesign& index : design.indexes)
        out.push_back(describe(index));
    return out;
}

// Logical indexes in number order. The expectations come from each definition's index sections:
// the key columns by column number and order byte, the flags of the physical index each logical
// index names, its type and foreign-key bytes.
TEST(DesignFixture, IndexesAsTheDefinitionsStoreThem)
{
    struct Case {
        const char* file;
        const char* table;
        std::vector<std::string> indexes;
    };
    const Case cases[] = {
        // Jet 3. Both sides of two enforced relationships. Table2's ".rC" (number 2, stored
        // first) shares physical index 1 with PrimaryKey, so it is unique and required too.
        {"jet3/jackcess-indexTestV1997.mdb", "Table1",
         {"id (id)", "PrimaryKey primary unique required (id)",
          "Table2Table1 (otherfk1) -> Table2..rC cascade-deletes",
          "Table3Table1 (otherfk2) -> Table3..rC cascade-updates"}},
        {"jet3/jackcess-indexTestV1997.mdb", "Table2",
         {"id (id)", "PrimaryKey primary unique required (id)",
          ".rC unique required (id) -> Table1.Table2Table1 primary-side cascade-deletes"}},
        {"jet3/jackcess-testIndexCodesV1997.mdb", "Table12_asc_desc",
         {"DataIndex (data1, -data2)", "PrimaryKey primary unique required (name)"}},
        // Jet 4. DataIndex is logical index 2 on physical index 1 (flags 0x81): unique over two
        // columns, which a reader that takes logical numbers for physical ones loses.
        {"jet4/jackcess-testIndexPropertiesV2000.mdb", "TableUnique2_temp",
         {"PrimaryKey primary unique required (row)", "DataIndex unique (data1, data2)"}},
        {"jet4/jackcess-testIndexPropertiesV2000.mdb", "TableIgnoreNulls2",
         {"PrimaryKey primary unique required (row)", "DataIndex ignore-nulls (data1, data2)"}},
        {"jet4/jackcess-compIndexTestV2000.mdb", "Table1", {"CD_AGENTE (-CD_AGENTE)"}},
        // ACE.
        {"ace/jackcess-indexTestV2010.accdb", "Table3",
         {"id (id)", "PrimaryKey primary unique required (id)",
          ".rC unique required (id) -> Table1.Table3Table1 primary-side cascade-updates"}},
        {"ace/jackcess-compIndexTestV2007.accdb", "Table1", {"CD_AGENTE (-CD_AGENTE)"}},
        {"ace/mdbreader-V2016-withinsertedcol.accdb", "Table1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table);
        const dao::TableDesign design = designOf(kova::test::fixture(c.file), c.table);
        EXPECT_EQ(design.indexesError, "");
        EXPECT_EQ(indexesOf(design), c.indexes);
    }
}

std::vector<std::string> namesAndNumbers(const dao::TableDesign& design)
{
    std::vector<std::string> out;
    for (const dao::FieldDesign& f : design.fields)
        out.push_back(f.name + "#" + std::to_string(f.columnNumber));
    return out;
}

// Fields come in design order, the order of the column descriptors, as Access shows them; the
// column numbers (the order of creation, which readers by column number follow) beside them.
TEST(DesignFixture, FieldsInDesignOrder)
{
    struct Case {
        const char* file;
        const char* table;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        // col3 was inserted before col2 in design view.
        {"ace/mdbreader-V2016-withinsertedcol.accdb", "Table1", {"col1#0", "col3#2", "col2#1"}},
        {"ace/jackcess-compIndexTestV2007.accdb", "MSysCompactError",
         {"ErrorCode#0", "ErrorDescription#1", "ErrorRecid#3", "ErrorTable#2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto database = dao::DBEngine::workspace(0).openDatabase(kova::test::fixture(c.file).string());
        dao::TableDef& table = database->tableDef(c.table);
        std::vector<std::string> fields;
        for (const dao::FieldDef& f : table.fields())
            fields.push_back(f.name);
        const dao::TableDesign design = table.design();
        EXPECT_EQ(namesAndNumbers(design), c.fields);
        ASSERT_EQ(fields.size(), design.fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i] + "#" + std::to_string(design.fields[i].columnNumber), c.fields[i]);
    }
}

const dao::FieldDesign& field(const dao::TableDesign& design, const std::string& name)
{
    auto it = std::find_if(design.fields.begin(), design.fields.end(),
                           [&](const dao::FieldDesign& f) { return f.name == name; });
    if (it == design.fields.end())
        throw std::runtime_error("no field " + name);
    return *it;
}

jet::Value property(const dao::Properties& properties, const std::string& name)
{
    const jet::Value* value = dao::findProperty(properties, name);
    return value ? *value : jet::Value(std::string("(none)"));
}

std::vector<std::string> propertyNames(const dao::Properties& properties)
{
    std::vector<std::string> out;
    for (const dao::Property& p : properties)
        out.push_back(p.name);
    return out;
}

// Calculated fields: the expression as stored, the result's type as the field's type, the
// stored result type kept as a property. The size of a calculated Text is its declared length
// (descriptor length 509, less the 23 bytes that frame a result, in characters).
TEST(DesignFixture, CalculatedFields)
{
    const dao::TableDesign design = designOf(kova::test::fixture("ace/jackcess-calcFieldTestV2010.accdb"), "Table1");
    EXPECT_EQ(design.propertiesError, "");

    struct Case {
        const char* name;
        const char* expression;
        int type;
        std::uint8_t storedResultType;
        int size;
    };
    const Case cases[] = {
        {"LastFirst", "[LastName] & \", \" & [FirstName]", dao::kText, 0x0A, 243},
        {"LastFirstLen", "Len([LastFirst])", dao::kLong, 0x04, 4},
        {"MonthlySalary", "[Salary]/12", dao::kCurrency, 0x05, 8},
        {"IsRich", "[Salary]>100000", dao::kBoolean, 0x01, 1},
        {"AllNames", "[LastName] & \", \" & [FirstName] & \"=\" & [LastFirst]", dao::kMemo, 0x0C, 0},
        {"WeeklySalary", "[Salary]/52", dao::kDecimal, 0x10, 16},
        {"FloatTest", "[Salary]*0.13/[DecimalTest]", dao::kSingle, 0x06, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dao::FieldDesign& f = field(design, c.name);
        EXPECT_EQ(f.expression, c.expression);
        EXPECT_EQ(property(f.properties, "Expression"), jet::Value(std::string(c.expression)));
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.resultType, c.type);
        EXPECT_EQ(property(f.properties, "ResultType"), jet::Value(c.storedResultType));
        EXPECT_EQ(f.size, c.size);
        EXPECT_FALSE(f.required);
    }
    const dao::FieldDesign& plain = field(design, "Salary");
    EXPECT_EQ(plain.expression, "");
    EXPECT_EQ(plain.resultType, 0);
    EXPECT_EQ(property(plain.properties, "Format"), jet::Value(std::string("$#,##0.00;($#,##0.00)")));
    const dao::FieldDesign& decimal = field(design, "Popularity");
    EXPECT_EQ(decimal.precision, 18);
    EXPECT_EQ(decimal.scale, 6);
    // A calculated Decimal's descriptor holds no precision.
    EXPECT_EQ(field(design, "WeeklySalary").precision, 0);
    EXPECT_EQ(field(design, "ID").autoNumber, dao::AutoNumber::Increment);
    EXPECT_EQ(field(design, "FirstName").size, 255);
    // AllNames stores TextFormat 0: plain text.
    EXPECT_EQ(property(field(design, "AllNames").properties, "TextFormat"), jet::Value(std::uint8_t{0}));
    EXPECT_FALSE(field(design, "AllNames").richText);
    EXPECT_EQ(property(design.properties, "DefaultView"), jet::Value(std::uint8_t{2}));
    EXPECT_EQ(property(design.properties, "FCMinReadVer"), jet::Value(std::string("14.0.0000.0000")));
}

// Properties of fields and tables in the Jet 4 form (UTF-16 names) and the Jet 3 form (code-page
// names), each in its stored data type and in stored order.
TEST(DesignFixture, PropertiesInStoredTypesAndOrder)
{
    const dao::TableDesign jet4 = designOf(kova::test::fixture("jet4/jackcess-testRefGlobalV2000.mdb"), "Table1");
    EXPECT_EQ(jet4.propertiesError, "");
    const dao::FieldDesign& a = field(jet4, "A");
    EXPECT_EQ(propertyNames(a.properties),
              (std::vector<std::string>{"ColumnWidth", "ColumnOrder", "ColumnHidden", "Required", "AllowZeroLength",
                                        "DisplayControl", "UnicodeCompression", "GUID", "IMEMode", "IMESentenceMode"}));
    EXPECT_EQ(property(a.properties, "ColumnWidth"), jet::Value(std::int16_t{-1}));
    EXPECT_EQ(property(a.properties, "allowzerolength"), jet::Value(false));
    EXPECT_EQ(property(a.properties, "UnicodeCompression"), jet::Value(true));
    EXPECT_EQ(a.size, 50);
    EXPECT_EQ(property(field(jet4, "C").properties, "DefaultValue"), jet::Value(std::string("0")));
    // "Auto" decimal places are stored as the byte 255.
    EXPECT_EQ(property(field(jet4, "C").properties, "DecimalPlaces"), jet::Value(std::uint8_t{255}));
    EXPECT_EQ(property(field(jet4, "I").properties, "Format"), jet::Value(std::string("Yes/No")));
    EXPECT_EQ(property(jet4.properties, "Orientation"), jet::Value(std::uint8_t{0}));
    EXPECT_EQ(property(jet4.properties, "Description"), jet::Value(std::string("(none)")));

    const dao::TableDesign guid = designOf(kova::test::fixture("jet4/jackcess-testRefGlobalV2000.mdb"), "Table4");
    EXPECT_EQ(field(guid, "data").autoNumber, dao::AutoNumber::ReplicationId);
    EXPECT_EQ(property(guid.properties, "ColIsGuid"), jet::Value(std::string("data")));

    const dao::TableDesign jet3 = designOf(kova::test::fixture("jet3/jackcess-testV1997.mdb"), "Table1");
    EXPECT_EQ(jet3.propertiesError, "");
    EXPECT_EQ(propertyNames(field(jet3, "H").properties),
              (std::vector<std::string>{"ColumnWidth", "ColumnOrder", "ColumnHidden", "Format", "DecimalPlaces",
                                        "DefaultValue", "Required"}));
    EXPECT_EQ(property(field(jet3, "H").properties, "Format"), jet::Value(std::string("$#,##0.00;($#,##0.00)")));
    EXPECT_EQ(property(field(jet3, "H").properties, "Required"), jet::Value(false));
    EXPECT_EQ(field(designOf(kova::test::fixture("jet3/jackcess-testV1997.mdb"), "Table4"), "data").autoNumber,
              dao::AutoNumber::ReplicationId);
}

// A copy of a real file with some bytes changed, opened as a database.
class Patched {
public:
    explicit Patched(const fs::path& original)
    {
        std::ifstream in(original, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string& bytes() { return bytes_; }
    void putU32(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.at(at + i) = static_cast<char>(value >> (8 * i));
    }
    void putU16(std::size_t at, std::uint16_t value)
    {
        bytes_.at(at) = static_cast<char>(value);
        bytes_.at(at + 1) = static_cast<char>(value >> 8);
    }
    fs::path write(const kova::test::ScratchFolder& folder) const
    {
        const fs::path path = folder / "patched.accdb";
        kova::test::writeFile(path, bytes_);
        return path;
    }

private:
    std::string bytes_;
};

// No file at hand has a hyperlink: one Memo descriptor of a copy gets the hyperlink flag (0x80).
TEST(DesignFixture, HyperlinkFlagOfAMemo)
{
    const fs::path original = kova::test::fixture("ace/jackcess-complexDataTestV2007.accdb");
    Patched patched(original);
    {
        jet::Database database(original);
        const auto entry = std::find_if(database.tables().begin(), database.tables().end(),
                                        [](const jet::CatalogEntry& e) { return e.name == "Table1"; });
        ASSERT_NE(entry, database.tables().end());
        const auto info = database.table(*entry);
        const auto& columns = info->def.columns;
        const auto memo = std::find_if(columns.begin(), columns.end(),
                                       [](const jet::Column& c) { return c.name == "memo-data"; });
        ASSERT_NE(memo, columns.end());
        constexpr std::size_t kJet4Body = 0x3F, kRealEntry = 12, kDescriptor = 25, kFlags = 15;
        const std::size_t flags = std::size_t{info->def.page} * database.format().pageSize + kJet4Body
                                  + info->def.realIndexes * kRealEntry
                                  + static_cast<std::size_t>(memo - columns.begin()) * kDescriptor + kFlags;
        patched.bytes().at(flags) = static_cast<char>(patched.bytes().at(flags) | 0x80);
    }
    kova::test::ScratchFolder folder;
    const dao::TableDesign design = designOf(patched.write(folder), "Table1");
    EXPECT_TRUE(field(design, "memo-data").hyperlink);
    EXPECT_EQ(field(design, "memo-data").type, dao::kMemo);
    EXPECT_FALSE(field(design, "append-memo-data").hyperlink);
    EXPECT_FALSE(field(design, "memo-data").richText);
}

// Where Table1's and Table2's designs lie in jackcess-indexTestV2007.accdb, read through the engine.
struct Layout {
    std::size_t table1 = 0;       // file offset of Table1's definition
    std::size_t table1Indexes = 0; // file offset of its index sections
    std::uint32_t realIndexes = 0;
    std::size_t table2 = 0;
    std::size_t blob = 0;          // file offset of Table1's property blob
};

Layout layoutOf(const fs::path& file, const std::string& bytes)
{
    jet::Database database(file);
    Layout layout;
    for (const jet::CatalogEntry& entry : database.tables()) {
        if (entry.name != "Table1" && entry.name != "Table2")
            continue;
        const auto info = database.table(entry);
        EXPECT_EQ(info->def.pages, 1u) << "the offsets below assume one-page definitions";
        const std::size_t at = std::size_t{info->def.page} * database.format().pageSize;
        if (entry.name == "Table2") {
            layout.table2 = at;
            continue;
        }
        layout.table1 = at;
        layout.table1Indexes = at + info->def.indexesAt;
        layout.realIndexes = info->def.realIndexes;
        const std::vector<std::uint8_t> blob = database.properties(entry);
        const std::string head(blob.begin(), blob.begin() + 64);
        layout.blob = bytes.find(head);
        EXPECT_NE(layout.blob, std::string::npos);
    }
    return layout;
}

// Each damage shows as the error of its own part of the design; the fields are still given, the
// other part still read, and every record of the table still reads.
TEST(DesignFixture, DamagedPartsLeaveTheRestReadable)
{
    const fs::path original = kova::test::fixture("ace/jackcess-indexTestV2007.accdb");
    const Layout at = layoutOf(original, Patched(original).bytes());
    constexpr std::size_t kJet4LogicalCount = 0x2F, kRealEntry = 52;

    struct Case {
        const char* name;
        std::function<void(Patched&)> patch;
        const char* indexesError;    // part of the message; "" for none
        const char* propertiesError; // part of the message; "" for none
        std::size_t indexes;         // indexes still given
    };
    const Case cases[] = {
        {"index sections cut short by a logical count past the definition",
         [&](Patched& p) { p.putU32(at.table1 + kJet4LogicalCount, 0x00FFFFFF); }, "pass the end", "", 0},
        {"a logical index on a physical index past the count",
         [&](Patched& p) { p.putU32(at.table1Indexes + at.realIndexes * kRealEntry + 4 + 4, 9); },
         "physical index 9 of 4", "", 0},
        {"a key column the table does not have",
         [&](Patched& p) { p.putU16(at.table1Indexes + 4, 51); }, "column number 51", "", 0},
        // The other table's indexes cannot be read: Table1's are given, without the name of the
        // index they refer to there.
        {"the related table's index sections damaged",
         [&](Patched& p) { p.putU32(at.table2 + kJet4LogicalCount, 0x00FFFFFF); }, "indexes of 'Table2'", "", 4},
        {"a property chunk longer than its blob", [&](Patched& p) { p.putU32(at.blob + 4, 0xFFFF); }, "",
         "passes the end", 4},
        {"a property blob with an unknown header", [&](Patched& p) { p.bytes().at(at.blob) = 'X'; }, "",
         "unknown header", 4},
    };
    const dao::TableDesign sound = designOf(original, "Table1");
    const std::int64_t records =
        dao::countRecords(*dao::DBEngine::workspace(0).openDatabase(original.string())->tableDef("Table1").openRecordset());
    ASSERT_GT(records, 0);
    ASSERT_EQ(sound.indexes.size(), 4u);
    ASSERT_FALSE(sound.properties.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patched patched(original);
        c.patch(patched);
        kova::test::ScratchFolder folder;
        const fs::path file = patched.write(folder);
        try {
            auto database = dao::DBEngine::workspace(0).openDatabase(file.string());
            dao::TableDef& table = database->tableDef("Table1");
            const dao::TableDesign design = table.design();
            EXPECT_NE(design.indexesError.find(c.indexesError), std::string::npos) << design.indexesError;
            EXPECT_EQ(design.indexesError.empty(), std::string(c.indexesError).empty()) << design.indexesError;
            EXPECT_NE(design.propertiesError.find(c.propertiesError), std::string::npos) << design.propertiesError;
            EXPECT_EQ(design.propertiesError.empty(), std::string(c.propertiesError).empty())
                << design.propertiesError;
            EXPECT_EQ(namesAndNumbers(design), namesAndNumbers(sound));
            EXPECT_EQ(design.indexes.size(), c.indexes);
            if (!design.propertiesError.empty()) {
                EXPECT_TRUE(design.properties.empty());
                for (const dao::FieldDesign& f : design.fields)
                    EXPECT_TRUE(f.properties.empty());
            } else {
                EXPECT_EQ(propertyNames(design.properties), propertyNames(sound.properties));
            }
            if (c.indexes == 4 && !design.indexesError.empty()) {
                EXPECT_EQ(describe(design.indexes[2]), "Table2Table1 (otherfk1) -> Table2. cascade-deletes");
                EXPECT_EQ(describe(design.indexes[3]), "Table3Table1 (otherfk2) -> Table3..rC cascade-updates");
            }
            EXPECT_EQ(dao::countRecords(*table.openRecordset()), records);
            EXPECT_EQ(design.fields.size(), table.fields().size());
        } catch (const dao::DaoError& e) {
            ADD_FAILURE() << "DaoError " << e.number() << ": " << e.description();
        }
    }
}

} // namespace
