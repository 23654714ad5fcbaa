/*
 * Parses the index sections of a table definition into real indexes, which hold key columns and
 * flags, and logical indexes, which hold names and relationships and point at a real one. A single
 * offset walks the body in stored order, real entries, logical entries, then names, so the three
 * loops cannot be reordered. Counts and references are checked against the table definition, and a
 * mismatch raises Damaged.
 */
#include "platform/jet/index_def.h"

#include "platform/jet/text.h"

#include <unordered_set>

namespace kova::jet {
namespace {

constexpr std::size_t kKeyColumns = 10;
constexpr std::uint16_t kUnusedKey = 0xFFFF;

// Offsets within one entry, after the Jet 4 entries' leading 4 bytes.
constexpr std::size_t kRealFlags = 38;      // past the keys (30 bytes) and two u32
constexpr std::size_t kRealFlagsJet4Gap = 4;

} // namespace

IndexDefs readIndexDefs(Bytes body, const Format& format, std::uint16_t codePage, const TableDef& def)
{
    const std::uint32_t page = def.page;
    // Jet 4 entries open with 4 extra bytes; adding lead lets both layouts share the offsets that
    // follow.
    const std::size_t lead = format.jet3 ? 0 : 4;
    // The counts come from the file: the sections they size must lie within the definition
    // before anything is allocated for them.
    const std::uint64_t realBytes = std::uint64_t{def.realIndexes} * format.realIndexDef;
    const std::uint64_t logicalBytes = std::uint64_t{def.logicalIndexes} * format.logicalIndexDef;
    // The products are 64-bit, so large counts cannot wrap, and indexesAt is tested first so that
    // the subtraction cannot wrap either. The names lie after these sections and are not covered
    // here.
    if (def.indexesAt > body.size() || realBytes + logicalBytes > body.size() - def.indexesAt)
        damaged(page, "the index definitions pass the end of the table definition");
    std::size_t at = static_cast<std::size_t>(def.indexesAt);

    std::unordered_set<std::uint16_t> numbers;
    for (const Column& c : def.columns)
        numbers.insert(c.number);

    IndexDefs out;
    out.real.resize(def.realIndexes);
    for (RealIndex& real : out.real) {
        Bytes e = body.sub(at, format.realIndexDef);
        at += format.realIndexDef;
        for (std::size_t k = 0; k < kKeyColumns; ++k) {
            const std::uint16_t column = e.u16(lead + 3 * k);
            // An unused slot does not end the list: later slots are still read, and the keys keep
            // their order.
            if (column == kUnusedKey)
                continue;
            if (!numbers.count(column))
                damaged(page, "an index key names column number " + std::to_string(column)
                                  + ", which the table does not have");
            real.keys.push_back({column, (e.u8(lead + 3 * k + 2) & 0x01) == 0});
        }
        // Jet 3 reads byte 38, the last of 39; Jet 4 reads byte 4 + 38 + 4 = 46 of 52.
        real.flags = e.u8(lead + kRealFlags + (format.jet3 ? 0 : kRealFlagsJet4Gap));
    }

    out.logical.resize(def.logicalIndexes);
    for (LogicalIndex& logical : out.logical) {
        // Trims 4 bytes from each end in Jet 4, 28 - 8 = 20, so offsets 0 to 19 below fit both
        // layouts.
        Bytes e = body.sub(at + lead, format.logicalIndexDef - 2 * lead);
        at += format.logicalIndexDef;
        logical.number = e.u32(0);
        logical.realIndex = e.u32(4);
        if (logical.realIndex >= def.realIndexes)
            damaged(page, "an index refers to physical index " + std::to_string(logical.realIndex) + " of "
                              + std::to_string(def.realIndexes));
        logical.primaryTable = e.u8(8) == 1;
        logical.relatedIndex = e.s32(9);
        logical.relatedTablePage = e.u32(13);
        logical.cascadeUpdates = (e.u8(17) & 0x01) != 0;
        logical.cascadeDeletes = (e.u8(18) & 0x01) != 0;
        logical.cascadeNull = (e.u8(18) & 0x02) != 0;
        const std::uint8_t type = e.u8(19);
        logical.type = type == 1 ? IndexType::PrimaryKey : type == 2 ? IndexType::ForeignKey : IndexType::Normal;
    }

    // Names are matched to the entries by position alone; the length prefix counts bytes, not
    // characters.
    for (LogicalIndex& logical : out.logical) {
        std::size_t length;
        if (format.jet3) {
            length = body.u8(at);
            at += 1;
            logical.name = decodeCodePage(body.sub(at, length), codePage);
        } else {
            length = body.u16(at);
            at += 2;
            logical.name = decodeUtf16(body.sub(at, length));
        }
        at += length;
    }
    return out;
}

} // namespace kova::jet
