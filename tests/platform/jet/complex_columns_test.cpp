// Complex columns read as their content: the attached files, multi-values and version histories
// of real files; the stored form of attached files, compressed or not, and its damaged forms;
// damaged complex tables, which fail the column's reads with its name, never another record's
// content.

#include "jet_test_support.h"

#include "platform/jet/attachment_data.h"
#include "platform/jet/database.h"
#include "platform/jet/row.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

namespace kova::jet::test {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

Bytes8 bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::string textOf(const Bytes8& bytes)
{
    return {bytes.begin(), bytes.end()};
}

struct Table {
    std::shared_ptr<const TableInfo> info;
    std::size_t column(const std::string& name) const
    {
        for (std::size_t i = 0; i < info->def.columns.size(); ++i)
            if (info->def.columns[i].name == name)
                return i;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

Table tableNamed(Database& db, const std::string& name)
{
    for (const CatalogEntry& entry : db.tables())
        if (entry.name == name)
            return {db.table(entry)};
    throw std::runtime_error("no table " + name);
}

// Every record's values, in stored order.
std::vector<std::vector<Value>> records(Database& db, const std::string& name)
{
    const Table table = tableNamed(db, name);
    TableCursor cursor = db.cursor(*table.info);
    std::vector<std::vector<Value>> out;
    for (std::uint64_t i = 0; cursor.seek(i); ++i)
        out.push_back(db.values(*table.info, cursor.row()));
    return out;
}

std::vector<std::string> fileNames(const Value& value)
{
    std::vector<std::string> names;
    for (const Attachment& file : std::get<Attachments>(value).files)
        names.push_back(file.name + " (" + file.type + ")=" + textOf(file.data));
    return names;
}

TEST(ComplexColumns, AttachmentsAreTheirFilesDecoded)
{
    // The expected contents were found apart from the engine: mdb-export -b hex prints each
    // stored FileData; Python's zlib.decompress of the bytes after its 8-byte header gives the
    // content, whose first u32 is the length of its own header (20 bytes for "txt").
    Database db(fixture("ace/mdbreader-V2016-attachments.accdb"));
    const auto rows = records(db, "Table1");
    ASSERT_EQ(rows.size(), 3u);
    const std::size_t column = tableNamed(db, "Table1").column("Attachments");
    EXPECT_EQ(fileNames(rows[0][column]), std::vector<std::string>{});
    EXPECT_EQ(fileNames(rows[1][column]), std::vector<std::string>{"attachment1.txt (txt)=Attachment 1"});
    EXPECT_EQ(fileNames(rows[2][column]), (std::vector<std::string>{"attachment1.txt (txt)=Attachment 1",
                                                                     "attachment2.txt (txt)=Attachment 2",
                                                                     "attachment3.txt (txt)=Attachment 3"}));

    // The theme that Access attaches to MSysResources is a zip file: decoded the same way by
    // Python, all its members' CRC-32s check (zipfile.testzip), so those bytes are the file;
    // their SHA-256 was taken there.
    const auto resources = records(db, "MSysResources");
    ASSERT_EQ(resources.size(), 1u);
    const auto& theme = std::get<Attachments>(resources[0][tableNamed(db, "MSysResources").column("Data")]).files;
    ASSERT_EQ(theme.size(), 1u);
    EXPECT_EQ(theme[0].name, "Office Theme.thmx");
    EXPECT_EQ(theme[0].type, "thmx");
    EXPECT_EQ(theme[0].data.size(), 3428u);
    EXPECT_EQ(kova::test::digestOf({textOf(theme[0].data)}),
              "12a14b1dc49e88e66526fd7cd0bfefb7a0e6d7325dbcc7d2a2c01ce390980d18");
}

std::uint32_t bigEndian32(const Bytes8& b, std::size_t at)
{
    return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 | std::uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}

// Every file that Access attached to the fixtures' MSysResources, decoded, checks by its own
// structure: a PNG's chunks each carry a CRC-32 of their bytes, and a theme (a zip file) ends with
// its central directory, whose size and offset account for every byte before it.
TEST(ComplexColumns, EveryAttachedFileOfTheFixturesChecksByItsOwnStructure)
{
    int png = 0, zip = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixture("ace"))) {
        Database db(entry.path());
        const auto has = std::find_if(db.tables().begin(), db.tables().end(),
                                      [](const CatalogEntry& e) { return e.name == "MSysResources"; });
        if (has == db.tables().end())
            continue;
        const std::size_t column = tableNamed(db, "MSysResources").column("Data");
        for (const auto& record : records(db, "MSysResources")) {
            for (const Attachment& file : std::get<Attachments>(record[column]).files) {
                const Bytes8& d = file.data;
                const std::string where = entry.path().filename().string() + " " + file.name;
                if (file.type == "png") {
                    ASSERT_GE(d.size(), 8u) << where;
                    EXPECT_EQ(textOf(Bytes8(d.begin(), d.begin() + 8)), "\x89PNG\r\n\x1a\n") << where;
                    std::size_t at = 8;
                    std::string last;
                    while (at + 12 <= d.size() && last != "IEND") {
                        const std::uint32_t length = bigEndian32(d, at);
                        ASSERT_LE(at + 12 + length, d.size()) << where;
                        last = textOf(Bytes8(d.begin() + at + 4, d.begin() + at + 8));
                        const uLong crc = crc32(0, d.data() + at + 4, length + 4);
                        EXPECT_EQ(crc, bigEndian32(d, at + 8 + length)) << where << " chunk " << last;
                        at += 12 + length;
                    }
                    EXPECT_EQ(at, d.size()) << where;
                    ++png;
                } else {
                    // A theme: "Office Theme.thmx", or "Theme1." with no extension in one file.
                    ASSERT_GE(d.size(), 22u) << where;
                    EXPECT_EQ(textOf(Bytes8(d.begin(), d.begin() + 4)), "PK\x03\x04") << where;
                    const Bytes end = Bytes(d).from(d.size() - 22);
                    EXPECT_EQ(end.u32(0), 0x06054B50u) << where; // end of central directory
                    EXPECT_EQ(std::uint64_t{end.u32(16)} + end.u32(12) + 22, d.size()) << where;
                    ++zip;
                }
            }
        }
    }
    EXPECT_GT(png, 0);
    EXPECT_GT(zip, 10);
}

TEST(ComplexColumns, EachKindOfTheComplexDataTable)
{
    // What mdb-export prints of the flat tables, decoded as above for the files.
    Database db(fixture("ace/jackcess-complexDataTestV2007.accdb"));
    const Table table = tableNamed(db, "Table1");
    const auto rows = records(db, "Table1");
    ASSERT_EQ(rows.size(), 4u);
    const std::size_t files = table.column("attach-data"), multi = table.column("multi-value-data"),
                      history = table.column("VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880");
    const std::string data1 = "test_data.txt (txt)=this is some test data for attachment.";
    const std::string data2 = "test_data2.txt (txt)=this is some more test data for attachment.";
    EXPECT_EQ(fileNames(rows[0][files]), std::vector<std::string>{});
    EXPECT_EQ(fileNames(rows[1][files]), (std::vector<std::string>{data1, data2}));
    EXPECT_EQ(fileNames(rows[2][files]), std::vector<std::string>{});
    EXPECT_EQ(fileNames(rows[3][files]), std::vector<std::string>{data2});

    const auto values = [](std::vector<std::string> texts) {
        MultiValue out;
        for (std::string& t : texts)
            out.values.emplace_back(std::move(t));
        return Value(out);
    };
    EXPECT_EQ(rows[0][multi], values({}));
    EXPECT_EQ(rows[1][multi], values({"value1", "value4"}));
    EXPECT_EQ(rows[2][multi], values({"value1", "value2", "value3", "value4"}));
    EXPECT_EQ(rows[3][multi], values({}));

    // Row 3's memo was written three times; each entry keeps its text and time.
    const auto entries = [](const Value& value) {
        std::vector<std::string> out;
        for (const VersionEntry& e : std::get<VersionHistory>(value).entries) {
            const DateParts p = *dateParts(*e.modified);
            char time[32];
            std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                          p.minute, p.second);
            out.push_back(e.text + " " + time);
        }
        return out;
    };
    EXPECT_EQ(entries(rows[0][history]), std::vector<std::string>{});
    EXPECT_EQ(entries(rows[1][history]), std::vector<std::string>{"row2-memo 2011-09-12 21:21:02"});
    EXPECT_EQ(entries(rows[2][history]), (std::vector<std::string>{"row3-memo 2011-09-12 21:21:19",
                                                                    "row3-memo-revised 2011-09-12 21:22:33",
                                                                    "row3-memo-again 2011-09-12 21:22:45"}));
    // mdb-export prints 21:22:26 for 21:22:25.758, rounded to the second.
    EXPECT_EQ(entries(rows[3][history]), std::vector<std::string>{"row4-memo 2011-09-12 21:22:25"});
}

// --- the stored form of an attached file ---------------------------------------------------------

Bytes8 le32bytes(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

Bytes8 join(std::initializer_list<Bytes8> parts)
{
    Bytes8 out;
    for (const Bytes8& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A content: its 20-byte header for the extension "txt", then the file's bytes.
Bytes8 content(const Bytes8& file)
{
    return join({le32bytes(20), le32bytes(1), le32bytes(4), {'t', 0, 'x', 0, 't', 0, 0, 0}, file});
}

Bytes8 deflated(const Bytes8& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes8 out(size);
    EXPECT_EQ(compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(size);
    return out;
}

Bytes8 stored(std::uint32_t form, std::size_t statedLength, const Bytes8& payload)
{
    return join({le32bytes(form), le32bytes(static_cast<std::uint32_t>(statedLength)), payload});
}

TEST(AttachmentData, StoredFormsAndTheirDamage)
{
    const Bytes8 file = bytesOf("Attachment 1");
    const Bytes8 text = content(file);
    Bytes8 zeros(4 << 20);
    const Bytes8 bomb = deflated(content(zeros)); // 4 MiB of zeros in a few KB
    Bytes8 cut = deflated(text);
    cut.resize(cut.size() - 6);
    struct Case {
        const char* name;
        Bytes8 stored;
        std::uint64_t budget;
        const char* error; // what the damage message says; nullptr: decodes to `file`
    };
    const Case cases[] = {
        {"AsItIs", stored(0, text.size(), text), 1000, nullptr},
        {"Deflated", stored(1, text.size(), deflated(text)), 1000, nullptr},
        {"HeaderCutShort", Bytes8{1, 0, 0, 0, 32}, 1000, "header is cut short"},
        {"UnknownForm", stored(7, text.size(), text), 1000, "unknown form"},
        {"AsItIsLongerThanStored", stored(0, text.size() + 1, text), 1000, "states more bytes"},
        {"StatesMoreThanDeflateGives", stored(1, 0xFFFFFFF0u, deflated(text)), 1000000000000, "states more bytes"},
        {"BombPastTheBudget", stored(1, content(zeros).size(), bomb), 1 << 20, "more bytes than the file holds"},
        {"InflatesPastItsLength", stored(1, text.size() - 1, deflated(text)), 1000, "inflates past"},
        {"InflatesShortOfItsLength", stored(1, text.size() + 1, deflated(text)), 1000, "less than its stated"},
        {"CompressedCutShort", stored(1, text.size(), cut), 1000, "damaged or cut short"},
        {"NotDeflate", stored(1, text.size(), text), 1000, "damaged or cut short"},
        {"OwnHeaderPastContent", stored(0, 8, join({le32bytes(9), le32bytes(1)})), 1000, "own header"},
    };
    for (const Case& c : cases) {
        ByteBudget budget(c.budget);
        if (!c.error) {
            EXPECT_EQ(decodeAttachmentData(Bytes(c.stored), budget, 7), file) << c.name;
            continue;
        }
        try {
            decodeAttachmentData(Bytes(c.stored), budget, 7);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// --- damaged complex tables --------------------------------------------------------------------------

// The place in the file of the bytes of `column` in the first record of `table` for which `pick`
// holds.
std::size_t placeOf(const std::filesystem::path& path, const std::string& table, const std::string& column,
                    const std::function<bool(const std::vector<Value>&, const Table&)>& pick)
{
    Database db(path);
    const Table t = tableNamed(db, table);
    TableCursor cursor = db.cursor(*t.info);
    for (std::uint64_t i = 0; cursor.seek(i); ++i) {
        const RowData data = cursor.row();
        if (!pick(db.values(*t.info, data), t))
            continue;
        const Row row(data.bytes, db.format(), t.info->def);
        const Bytes value = *row.bytes(t.info->def.columns[t.column(column)]);
        return std::size_t{data.page.number()} * db.format().pageSize
               + static_cast<std::size_t>(value.data() - data.page.bytes().data());
    }
    throw std::runtime_error("no such record");
}

// Where the complex id `id`'s row of MSysComplexColumns holds `column`.
std::size_t complexColumnsPlace(const std::filesystem::path& path, std::int32_t id, const std::string& column)
{
    return placeOf(path, "MSysComplexColumns", column, [&](const std::vector<Value>& values, const Table& t) {
        return values[t.column("ComplexID")] == Value(id);
    });
}

std::size_t find(const Bytes8& haystack, const Bytes8& needle)
{
    const auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    EXPECT_NE(at, haystack.end());
    return static_cast<std::size_t>(at - haystack.begin());
}

TEST(ComplexColumns, DamagedComplexTablesFailTheColumnsReadsWithItsName)
{
    const std::filesystem::path path = fixture("ace/jackcess-complexDataTestV2007.accdb");
    const Bytes8 original = readFile(path);
    // The stored form of the first of row 2's files: "this is some test data..." (58 bytes).
    const std::size_t firstFile = find(original, join({le32bytes(1), le32bytes(58), {0x78, 0x5E}}));
    struct Case {
        const char* name;
        std::function<void(Bytes8&)> damage;
        const char* column; // the field whose reads fail
        const char* error;
        std::vector<bool> fails; // for each record
    };
    const Case cases[] = {
        {"FlatTableMissing", [&](Bytes8& b) { put32(b, complexColumnsPlace(path, 4, "FlatTableID"), 9999); },
         "attach-data", "its flat table (Id 9999) is missing", {true, true, true, true}},
        // The multi-value column's flat table is its type table, which has no key column.
        {"KeyColumnMissing", [&](Bytes8& b) { put32(b, complexColumnsPlace(path, 3, "FlatTableID"), 37); },
         "multi-value-data", "has no key column", {true, true, true, true}},
        {"NoComplexColumnsEntry", [&](Bytes8& b) { put32(b, complexColumnsPlace(path, 4, "ComplexID"), 99); },
         "attach-data", "no entry for complex id 4", {true, true, true, true}},
        // Only the records that hold the file fail; the others read their own files.
        {"InflatesPastItsLength", [&](Bytes8& b) { put32(b, firstFile + 4, 40); }, "attach-data",
         "inflates past its stated length", {false, true, false, false}},
        {"StatesMoreThanDeflateGives", [&](Bytes8& b) { put32(b, firstFile + 4, 0x7FFFFFFF); }, "attach-data",
         "states more bytes", {false, true, false, false}},
        {"UnknownForm", [&](Bytes8& b) { put32(b, firstFile, 9); }, "attach-data", "unknown form",
         {false, true, false, false}},
    };
    for (const Case& c : cases) {
        Bytes8 copy = original;
        c.damage(copy);
        ScratchFile file(copy);
        Database db(file.path());
        const Table table = tableNamed(db, "Table1");
        TableCursor cursor = db.cursor(*table.info);
        for (std::uint64_t i = 0; i < c.fails.size(); ++i) {
            ASSERT_TRUE(cursor.seek(i)) << c.name;
            try {
                const std::vector<Value> values = db.values(*table.info, cursor.row());
                EXPECT_FALSE(c.fails[i]) << c.name << " record " << i + 1 << " is read";
                if (std::string(c.column) == "attach-data" && i == 3) {
                    EXPECT_EQ(fileNames(values[table.column("attach-data")]),
                              std::vector<std::string>{"test_data2.txt (txt)=this is some more test data for attachment."});
                }
            } catch (const Error& e) {
                EXPECT_TRUE(c.fails[i]) << c.name << " record " << i + 1 << ": " << e.what();
                const std::string what = e.what();
                EXPECT_NE(what.find(std::string("field '") + c.column + "'"), std::string::npos) << c.name << ": " << what;
                EXPECT_NE(what.find(c.error), std::string::npos) << c.name << ": " << what;
            }
        }
        // The other tables are read as before.
        EXPECT_EQ(records(db, "MSysResources").size(), 1u) << c.name;
    }
}

} // namespace
} // namespace kova::jet::test
