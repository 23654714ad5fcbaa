// Property blobs from hand-made bytes: the result type of each calculated column, and every
// property in its stored type, in the Jet 4 / ACE form (UTF-16 names) and the Jet 3 form
// (code-page names).

#include "crafted_pages.h"

#include "platform/jet/properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kova::jet::test {
namespace {

ByteString le16(std::uint16_t value)
{
    return ByteString{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

// u32 length (with this 6-byte head), u16 type, body.
ByteString chunk(std::uint16_t type, const ByteString& body)
{
    return le32(static_cast<std::uint32_t>(6 + body.size())) + le16(type) + body;
}

// The name list: each name with its u16 byte length.
ByteString names(const std::vector<ByteString>& list)
{
    ByteString body;
    for (const ByteString& name : list)
        body = body + le16(static_cast<std::uint16_t>(name.size())) + name;
    return chunk(0x80, body);
}

// u16 entry length, u8 flag, u8 data type, u16 name index, u16 value length, value.
ByteString entry(std::uint16_t nameIndex, const ByteString& value, std::uint16_t length = 0, std::uint8_t type = 0x02)
{
    const auto size = static_cast<std::uint16_t>(8 + value.size());
    return le16(length ? length : size) + ByteString{0x00, type} + le16(nameIndex)
           + le16(static_cast<std::uint16_t>(value.size())) + value;
}

ByteString typed(std::uint8_t type, std::uint16_t nameIndex, const ByteString& value)
{
    return entry(nameIndex, value, 0, type);
}

// A value block: u32 head length, the object's name with its u16 byte length (none for the
// table itself), then the entries.
ByteString block(std::uint16_t type, const ByteString& object, const ByteString& entries)
{
    const ByteString head = object.empty() ? le16(0) : le16(static_cast<std::uint16_t>(object.size())) + object;
    return chunk(type, le32(static_cast<std::uint32_t>(4 + head.size())) + head + entries);
}

const ByteString kJet4 = bytesOf(std::string_view("MR2\0", 4));
const ByteString kJet3 = bytesOf(std::string_view("KKD\0", 4));
const ByteString kNames = names({utf16(u"Format"), utf16(u"ResultType"), utf16(u"Caption")});
constexpr std::uint16_t kFormat = 0, kResultType = 1;

struct PropertiesCase {
    const char* name;
    ByteString blob;
    std::map<std::string, std::uint8_t> resultTypes;
};

TEST(Properties, ResultTypesOfCalculatedColumns)
{
    const PropertiesCase cases[] = {
        {"OneColumn", kJet4 + kNames + block(0x00, {}, entry(kFormat, bytesOf("x"))) +
                          block(0x01, utf16(u"Total"), entry(kFormat, utf16(u"0.00")) + entry(kResultType, {0x07})),
         {{"Total", 0x07}}},
        {"SeveralColumns", kJet4 + kNames + block(0x00, utf16(u"Plain"), entry(kFormat, bytesOf("x"))) +
                               block(0x00, utf16(u"Größe"), entry(kResultType, {0x0A})) +
                               block(0x01, utf16(u"Sum"), entry(kResultType, {0x04, 0x00})),
         {{"Größe", 0x0A}, {"Sum", 0x04}}},
        {"Jet3Names", kJet3 + names({bytesOf("ResultType")}) + block(0x00, bytesOf("Gr\xF6\xDF" "e"), entry(0, {0x07})),
         {{"Größe", 0x07}}},
        // The table's own properties name no column; a name index past the list names nothing.
        {"TableAndUnknownNames", kJet4 + kNames + block(0x00, {}, entry(kResultType, {0x07})) +
                                     block(0x00, utf16(u"Total"), entry(9, {0x07})),
         {}},
        // Chunks of other types are passed over.
        {"OtherChunk", kJet4 + kNames + chunk(0x42, bytesOf("junk")) + block(0x00, utf16(u"T"), entry(kResultType, {3})),
         {{"T", 3}}},
        // An entry longer than its chunk ends that chunk; what was read before is kept.
        {"EntryPastItsChunk", kJet4 + kNames + block(0x00, utf16(u"A"), entry(kResultType, {5})) +
                                  block(0x00, utf16(u"B"), entry(kResultType, {6}, 40) + entry(kResultType, {6})),
         {{"A", 5}}},
        // A chunk longer than the blob ends the parse.
        {"ChunkPastTheBlob", kJet4 + kNames + block(0x00, utf16(u"A"), entry(kResultType, {5})) + le32(400) + le16(0),
         {{"A", 5}}},
        {"Empty", kJet4, {}},
    };
    for (const PropertiesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readResultTypes(Bytes(c.blob, 3), 1252), c.resultTypes);
    }
}

// Every block in stored order, each value in the type its entry names; a blob with a chunk type
// of no meaning here passes over it.
TEST(Properties, EveryPropertyInItsStoredType)
{
    const ByteString names4 = names({utf16(u"Required"), utf16(u"DecimalPlaces"), utf16(u"ColumnWidth"),
                                     utf16(u"Seed"), utf16(u"Format"), utf16(u"GUID"), utf16(u"Scale"),
                                     utf16(u"Ratio")});
    const ByteString guid{0x0C, 0xD9, 0xED, 0xE9, 0x55, 0xCE, 0x51, 0x41, 0xAB, 0xE1, 0xA1, 0xAC, 0xE1, 0x00, 0x75, 0x15};
    const ByteString blob = kJet4 + names4 + chunk(0x42, bytesOf("junk"))
                            + block(0x00, {}, typed(0x0A, 4, utf16(u"Größe")) + typed(0x0F, 5, guid))
                            + block(0x01, utf16(u"Amount"),
                                    typed(0x01, 0, {0xFF}) + typed(0x02, 1, {0xFF}) + typed(0x03, 2, {0xFF, 0xFF})
                                        + typed(0x04, 3, le32(70000)) + typed(0x0A, 4, {0xFF, 0xFE, 'A', '1'})
                                        + typed(0x06, 6, {0x00, 0x00, 0xC8, 0x42})
                                        + typed(0x07, 7, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F})
                                        + typed(0x09, 5, {1, 2, 3}))
                            + block(0x00, utf16(u"Amount"), typed(0x01, 0, {0x00}));
    const std::vector<PropertyBlock> blocks = readProperties(Bytes(blob, 3), 1252);
    ASSERT_EQ(blocks.size(), 3u);
    Guid g{};
    std::copy(guid.begin(), guid.end(), g.bytes.begin());
    EXPECT_EQ(blocks[0].object, "");
    ASSERT_EQ(blocks[0].properties.size(), 2u);
    EXPECT_EQ(blocks[0].properties[0].name, "Format");
    EXPECT_EQ(blocks[0].properties[0].value, Value(std::string("Größe")));
    EXPECT_EQ(blocks[0].properties[1].value, Value(g));

    EXPECT_EQ(blocks[1].object, "Amount");
    std::vector<std::string> stored;
    std::vector<Value> values;
    for (const StoredProperty& p : blocks[1].properties) {
        stored.push_back(p.name);
        values.push_back(p.value);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"Required", "DecimalPlaces", "ColumnWidth", "Seed", "Format", "Scale",
                                               "Ratio", "GUID"}));
    EXPECT_EQ(values, (std::vector<Value>{true, std::uint8_t{255}, std::int16_t{-1}, std::int32_t{70000},
                                          std::string("A1"), 100.0f, 1.5, Binary{{1, 2, 3}}}));
    EXPECT_EQ(blocks[2].properties.at(0).value, Value(false));

    // Jet 3: names and texts in the database's code page.
    const ByteString jet3 = kJet3 + names({bytesOf("Caption")})
                            + block(0x00, bytesOf("Gr\xF6\xDF" "e"), typed(0x0A, 0, bytesOf("S\xFC\xDF")));
    const std::vector<PropertyBlock> old = readProperties(Bytes(jet3, 3), 1252);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].object, "Größe");
    ASSERT_EQ(old[0].properties.size(), 1u);
    EXPECT_EQ(old[0].properties[0].name, "Caption");
    EXPECT_EQ(old[0].properties[0].value, Value(std::string("Süß")));

    EXPECT_TRUE(readProperties(Bytes(), 1252).empty());
    EXPECT_TRUE(readProperties(Bytes(kJet4, 3), 1252).empty());
}

// A damaged blob is refused whole, where readResultTypes keeps what it read before the damage.
TEST(Properties, DamagedBlobsAreRefused)
{
    struct Case {
        const char* name;
        ByteString blob;
        const char* error;
    };
    // One long name, named by as many 8-byte entries as fit in a chunk: copies of it would take
    // some 30 times the blob's size.
    ByteString repeated;
    for (int i = 0; i < 8000; ++i) {
        const ByteString one = typed(0x09, 3, {});
        repeated.insert(repeated.end(), one.begin(), one.end());
    }
    const ByteString emptyNames(2 * 0x10001, 0x00); // each a u16 length of 0
    const Case cases[] = {
        {"UnknownHeader", bytesOf(std::string_view("XYZ\0", 4)) + kNames, "unknown header"},
        {"ChunkPastTheBlob", kJet4 + kNames + le32(400) + le16(0), "chunk passes the end"},
        {"ChunkHeadCutShort", kJet4 + kNames + ByteString{0x10, 0x00}, "chunk passes the end"},
        {"ChunkShorterThanItsHead", kJet4 + kNames + le32(3) + le16(0), "chunk passes the end"},
        {"NameCutShort", kJet4 + chunk(0x80, le16(20) + utf16(u"Form")), "lies outside"},
        {"BlockHeadPastItsChunk", kJet4 + kNames + chunk(0x00, le32(90)), "header passes the end"},
        {"EntryPastItsChunk", kJet4 + kNames + block(0x00, utf16(u"B"), entry(kResultType, {6}, 40)),
         "entry passes the end"},
        {"EntryShorterThanItsHead", kJet4 + kNames + block(0x00, utf16(u"B"), entry(kResultType, {6}, 4)),
         "entry passes the end"},
        {"NameIndexPastTheList", kJet4 + kNames + block(0x00, utf16(u"B"), entry(9, {6})), "names entry 9 of a list of 3"},
        {"ValuePastItsEntry", kJet4 + kNames + block(0x00, utf16(u"B"), le16(9) + ByteString{0, 2} + le16(1) + le16(30) + ByteString{6}),
         "lies outside"},
        {"ValueShorterThanItsType", kJet4 + kNames + block(0x00, utf16(u"B"), typed(0x04, kFormat, {1, 2})),
         "shorter than its type"},
        {"LongNameNamedOverAndOver",
         kJet4 + names({utf16(u"A"), utf16(u"B"), utf16(u"C"), utf16(std::u16string(2000, u'x'))})
             + block(0x00, {}, repeated),
         "repeat long names"},
        // Entries name properties by a u16 index: a longer list names nothing more.
        {"MoreNamesThanIndexes", kJet4 + chunk(0x80, emptyNames), "more names than its entries can name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readProperties(Bytes(c.blob, 3), 1252);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged);
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace kova::jet::test
