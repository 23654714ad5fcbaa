/*
 * Turns a property blob into typed values by walking its chunks in order: name-list chunks fill a
 * growing list of names, and value-block chunks refer into that list by index, so a name has to be
 * read before an entry can use it. Two readers share this layout but treat bad input differently.
 * readProperties raises at the first thing that does not fit and converts each value through
 * propertyValue, while readResultTypes stops or skips quietly and keeps one byte per column. In
 * both, the blob's header decides whether names are decoded by code page or as UTF-16.
 */
#include "platform/jet/properties.h"

#include "platform/jet/text.h"

#include <cstring>
#include <vector>

namespace kova::jet {
namespace {

// Entries name their property by a u16 index into the name list: names past it are never named,
// and a list of empty names would otherwise take some 16 times the blob's size.
constexpr std::size_t kMaxNameIndex = 0xFFFF;

// A property value of data type `type`; a fixed-size type's value must hold its bytes.
Value propertyValue(Bytes v, std::uint8_t type, bool jet3, std::uint16_t codePage)
{
    // Runs before each fixed-size read below. It sets only a lower limit: a value longer than its
    // type is accepted and its extra bytes are ignored.
    const auto need = [&](std::size_t n) {
        if (v.size() < n)
            damaged(v.page(), "a property value is shorter than its type");
    };
    switch (type) {
    case kBoolean: need(1); return v.u8(0) != 0;
    case kByte: need(1); return v.u8(0);
    case kInteger: need(2); return v.s16(0);
    case kLong: need(4); return v.s32(0);
    case kCurrency: need(8); return Currency{v.s64(0)};
    case kSingle: need(4); return v.f32(0);
    case kDouble: need(8); return v.f64(0);
    case kDateTime: need(8); return DateTime{v.f64(0)};
    case kBigInt: need(8); return v.s64(0);
    case kGuid: {
        need(16);
        Guid g{};
        std::memcpy(g.bytes.data(), v.data(), 16);
        return g;
    }
    case kText:
    case kMemo: return jet3 ? decodeCodePage(v, codePage) : decodeUnicodeText(v);
    // A type code without a case here is no error: its bytes are copied out unchanged, so the
    // result does not point into the blob.
    default: return Binary{{v.data(), v.data() + v.size()}};
    }
}

} // namespace

std::vector<PropertyBlock> readProperties(Bytes blob, std::uint16_t codePage)
{
    std::vector<PropertyBlock> blocks;
    if (blob.empty())
        return blocks;
    const std::uint32_t page = blob.page();
    // All four header bytes must match, the zero included. The answer also reaches propertyValue,
    // where it picks the decoding of text and memo values.
    const bool jet3 = blob.has(0, 4) && std::memcmp(blob.data(), "KKD\0", 4) == 0;
    if (!jet3 && !(blob.has(0, 4) && std::memcmp(blob.data(), "MR2\0", 4) == 0))
        damaged(page, "a property blob has an unknown header");
    auto name = [&](Bytes b) { return jet3 ? decodeCodePage(b, codePage) : decodeUtf16(b); };

    // Each step moves past at least the bytes it reads, so the walk is linear in the blob. Each
    // entry copies its name from the list, so a crafted blob could name one long name from many
    // short entries: what the copies take is bounded by a multiple of the blob's size that sound
    // names (at most 64 characters, an entry at least 9 bytes) stay well within.
    std::uint64_t copiesLeft = std::uint64_t{32} * blob.size();
    std::vector<std::string> names;
    for (std::size_t at = 4; at < blob.size();) {
        if (!blob.has(at, 6))
            damaged(page, "a property chunk passes the end of its blob");
        const std::size_t length = blob.u32(at);
        const std::uint16_t type = blob.u16(at + 4);
        // The length counts the chunk's own 6-byte head. A smaller one would make length - 6 wrap
        // around to a huge size, and a length of 0 would keep the walk on the same chunk for good.
        if (length < 6 || !blob.has(at, length))
            damaged(page, "a property chunk passes the end of its blob");
        Bytes chunk = blob.sub(at + 6, length - 6);
        at += length;
        // Chunks of a type not handled here are stepped over, since `at` already points past them.
        if (type == 0x80) {
            for (std::size_t p = 0; p < chunk.size();) {
                // Tested before the push, so the list can grow to 65536 names, indexes 0 to 65535,
                // which is just what a u16 can reach.
                if (names.size() > kMaxNameIndex)
                    damaged(page, "a property blob lists more names than its entries can name");
                const std::size_t n = chunk.u16(p);
                names.push_back(name(chunk.sub(p + 2, n)));
                p += 2 + n;
            }
        } else if (type == 0x00 || type == 0x01) {
            // The head length counts its own 4 bytes, and the entries start right after the head.
            // A head of 4 to 6 bytes has no room for a name, so the object stays empty, meaning
            // the table itself.
            const std::size_t head = chunk.u32(0);
            if (head < 4 || head > chunk.size())
                damaged(page, "a property block's header passes the end of its chunk");
            PropertyBlock& block = blocks.emplace_back();
            if (head > 6)
                block.object = name(chunk.sub(0, head).sub(6, chunk.u16(4)));
            for (std::size_t p = head; p < chunk.size();) {
                const std::size_t entry = chunk.u16(p);
                // An entry's fixed fields take 8 bytes; requiring them also makes each pass move p
                // forward.
                if (entry < 8 || !chunk.has(p, entry))
                    damaged(page, "a property entry passes the end of its chunk");
                Bytes e = chunk.sub(p, entry);
                const std::size_t nameIndex = e.u16(4);
                // The list holds the names of all name chunks read so far, not just the latest
                // one.
                if (nameIndex >= names.size())
                    damaged(page, "a property names entry " + std::to_string(nameIndex) + " of a list of "
                                      + std::to_string(names.size()));
                // Compared before subtracting, as the unsigned budget would otherwise wrap. A
                // smallest sound entry of 9 bytes adds 9 * 32 = 288 to the budget, while a
                // 64-character name takes 192 bytes even at three bytes a character.
                if (names[nameIndex].size() > copiesLeft)
                    damaged(page, "the property entries of a blob repeat long names over and over");
                copiesLeft -= names[nameIndex].size();
                const std::uint8_t dataType = e.u8(3);
                Bytes value = e.sub(8, e.u16(6));
                block.properties.push_back({names[nameIndex], dataType, propertyValue(value, dataType, jet3, codePage)});
                // Steps by the entry's stated length, not by the value's, so bytes left over
                // behind a value are passed by.
                p += entry;
            }
        }
    }
    return blocks;
}

std::map<std::string, std::uint8_t> readResultTypes(Bytes blob, std::uint16_t codePage)
{
    std::map<std::string, std::uint8_t> result;
    if (blob.size() < 4)
        return result;
    // Only the first byte is looked at: a blob with an unknown header is read as UTF-16 rather
    // than refused.
    const bool jet3 = blob.u8(0) == 'K';
    auto name = [&](Bytes b) { return jet3 ? decodeCodePage(b, codePage) : decodeUtf16(b); };

    std::vector<std::string> names;
    std::size_t at = 4;
    while (blob.has(at, 6)) {
        const std::size_t length = blob.u32(at);
        const std::uint16_t type = blob.u16(at + 4);
        if (length < 6 || !blob.has(at, length))
            break;
        Bytes chunk = blob.sub(at + 6, length - 6);
        // Moved on before the body is parsed, so that the `continue`s below go to the next chunk
        // instead of reading this one again.
        at += length;
        if (type == 0x80) {
            for (std::size_t p = 0; chunk.has(p, 2) && names.size() <= kMaxNameIndex;) {
                const std::size_t n = chunk.u16(p);
                if (!chunk.has(p + 2, n))
                    break;
                names.push_back(name(chunk.sub(p + 2, n)));
                p += 2 + n;
            }
        } else if (type == 0x00 || type == 0x01) {
            if (!chunk.has(0, 4))
                continue;
            const std::size_t head = chunk.u32(0);
            if (head < 4 || head > chunk.size())
                continue;
            std::string object;
            // If the name does not fit, the object stays empty and the block yields nothing, as
            // the test on the entries below requires a name.
            if (head > 6 && chunk.has(4, 2) && chunk.has(6, chunk.u16(4)))
                object = name(chunk.sub(6, chunk.u16(4)));
            for (std::size_t p = head; chunk.has(p, 8);) {
                const std::size_t entry = chunk.u16(p);
                if (entry < 8 || !chunk.has(p, entry))
                    break;
                const std::size_t nameIndex = chunk.u16(p + 4);
                const std::size_t valueLength = chunk.u16(p + 6);
                // Entries of the table itself have an empty object and are left out. The first
                // value byte is taken whatever the entry's data type says, and a later entry for
                // the same column replaces an earlier one.
                if (nameIndex < names.size() && names[nameIndex] == "ResultType" && valueLength >= 1
                    && chunk.has(p + 8, 1) && !object.empty())
                    result[object] = chunk.u8(p + 8);
                p += entry;
            }
        }
    }
    return result;
}

} // namespace kova::jet
