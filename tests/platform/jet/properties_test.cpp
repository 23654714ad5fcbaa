// Property blobs from hand-made bytes: the result type of each calculated column, in the Jet 4
// / ACE form (UTF-16 names) and the Jet 3 form (code-page names).

#include "crafted_pages.h"

#include "platform/jet/properties.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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
ByteString entry(std::uint16_t nameIndex, const ByteString& value, std::uint16_t length = 0)
{
    const auto size = static_cast<std::uint16_t>(8 + value.size());
    return le16(length ? length : size) + ByteString{0x00, 0x02} + le16(nameIndex)
           + le16(static_cast<std::uint16_t>(value.size())) + value;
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

} // namespace
} // namespace kova::jet::test
