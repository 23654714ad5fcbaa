/*
 * Joins the pages of one table definition into a single buffer, then parses it front to back into
 * a TableDef. readTableDef calls readTableDefBytes first, so a field or name split across two
 * pages reads as contiguous bytes. Counts in the header give the position of the column
 * descriptors, and the names after them are walked one by one because their lengths vary. Both
 * functions draw on the caller's pagesLeft.
 */
#include "platform/jet/table_def.h"

#include "platform/jet/text.h"

#include <unordered_set>

namespace kova::jet {

// Each page is taken once, so a chain that loops ends.
std::vector<std::uint8_t> readTableDefBytes(PageFile& file, std::uint32_t first, std::uint32_t& pages,
                                            std::uint64_t& pagesLeft)
{
    std::vector<std::uint8_t> body;
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t next = first;
    while (next != 0) {
        if (!file.valid(next) || !seen.insert(next).second)
            damaged(next, "a table definition chain is broken");
        if (pagesLeft == 0)
            damaged(next, "table definitions take more pages than the file holds");
        // Charged before the page is read, so a page that then fails the kind check still counts.
        --pagesLeft;
        Page page = file.page(next);
        Bytes b = page.bytes();
        if (b.u8(0) != 0x02)
            damaged(next, "a table definition page was expected");
        // Joined offsets skip each later header: with 4096-byte pages, offset 4096 is byte 8 of
        // the second page.
        const std::size_t skip = next == first ? 0 : 8;
        body.insert(body.end(), b.data() + skip, b.data() + b.size());
        next = b.u32(4);
    }
    pages = static_cast<std::uint32_t>(seen.size());
    return body;
}

TableDef readTableDef(PageFile& file, const Format& format, std::uint16_t codePage, std::uint32_t page,
                      std::uint64_t& pagesLeft)
{
    TableDef def;
    def.page = page;
    std::vector<std::uint8_t> body = readTableDefBytes(file, page, def.pages, pagesLeft);
    Bytes b(body, page);

    def.storedRowCount = b.u32(format.tdefRowCount);
    def.maxColumns = b.u16(format.tdefMaxColumns);
    def.varColumns = b.u16(format.tdefVarColumns);
    const std::uint16_t columnCount = b.u16(format.tdefColumns);
    def.realIndexes = b.u32(format.tdefRealIndexes);
    def.logicalIndexes = b.u32(format.tdefLogicalIndexes);
    def.ownedPages = b.u32(format.tdefOwnedPages);

    // Check the sizes against the bytes at hand before anything is allocated from them.
    std::uint64_t at = format.tdefBody + std::uint64_t{def.realIndexes} * format.realIndexEntry;
    // Both products are 64-bit so that a damaged count cannot wrap: 0x80000000 index entries of 12
    // bytes make 0x600000000, which 32 bits would cut to 0.
    const std::uint64_t descriptors = std::uint64_t{columnCount} * format.columnSize;
    if (at + descriptors > b.size())
        damaged(page, "a table definition is shorter than its columns");

    def.columns.resize(columnCount);
    for (std::uint16_t i = 0; i < columnCount; ++i) {
        Bytes d = b.sub(static_cast<std::size_t>(at + std::uint64_t{i} * format.columnSize), format.columnSize);
        Column& c = def.columns[i];
        c.type = d.u8(format.colType);
        c.number = d.u16(format.colNumber);
        c.varIndex = d.u16(format.colVarIndex);
        c.flags = d.u8(format.colFlags);
        c.fixedOffset = d.u16(format.colFixedOffset);
        c.length = d.u16(format.colLength);
        // Jet 3 columns keep the zero defaults, so calculated() is false for them.
        if (!format.jet3) {
            c.extFlags = d.u8(format.colExtFlags);
            if (c.type == kNumeric) {
                c.precision = d.u8(format.colPrecision);
                c.scale = d.u8(format.colScale);
            } else if (c.type == kComplex) {
                c.complexId = d.u32(format.colPrecision);
            }
        }
        // Numbers may have gaps, so the bound is maxColumns, not columnCount: three columns
        // numbered 0, 2 and 5 pass with a maximum of 6. A maximum of 0 turns the check off.
        if (c.number >= def.maxColumns && def.maxColumns != 0)
            damaged(page, "a column number is out of range");
    }
    at += descriptors;

    for (Column& c : def.columns) {
        std::size_t length;
        if (format.jet3) {
            length = b.u8(static_cast<std::size_t>(at));
            at += 1;
            c.name = decodeCodePage(b.sub(static_cast<std::size_t>(at), length), codePage);
        } else {
            // The length counts bytes, not characters: "ID" stores 4 and takes 6 bytes with its
            // prefix.
            length = b.u16(static_cast<std::size_t>(at));
            at += 2;
            c.name = decodeUtf16(b.sub(static_cast<std::size_t>(at), length));
        }
        at += length;
    }
    // An offset into the joined bytes, not into the file.
    def.indexesAt = at;
    return def;
}

} // namespace kova::jet
