/*
 * Lays out a table's columns and builds the pages that define the table. placeColumns() comes
 * first, since the descriptors copy the numbers and offsets it assigns. definitionPageCount()
 * needs only the columns, so a caller can reserve consecutive pages before the row count and usage
 * maps are known; definitionPages() then assembles one continuous body and cuts it into that many
 * pages. Both rely on bodyLength(), which must agree with what is really appended.
 */
#include "table_definition.h"

#include "jet4.h"
#include "little_endian.h"
#include "text_encoding.h"

#include <algorithm>

namespace kova::generator {
namespace {

constexpr std::size_t kDescriptorsAt = 0x3F;
constexpr std::size_t kDescriptorSize = 25;
constexpr std::size_t kContinuationBodyAt = 8;
constexpr std::uint32_t kUnknownConstant = 0x659; // in every Jet 4 definition and descriptor
constexpr std::uint16_t kSortOrder = 0x0409;      // "General" sort, in every Jet 4 descriptor

// Counts the fixed part, the descriptors, the FF FF end mark, each name as a 2-byte length plus 2
// bytes per UTF-16 unit, and 10 bytes of map pointers per Memo or OLE column. A single Long column
// "Id" gives 63 + 25 + 2 + 6 = 96. A change to the layout in definitionPages() must be made here
// too.
std::size_t bodyLength(const std::vector<ColumnLayout>& columns)
{
    std::size_t length = kDescriptorsAt + kDescriptorSize * columns.size() + 2;
    for (const ColumnLayout& column : columns) {
        length += 2 + 2 * fromUtf8(column.name).size();
        if (column.longValue())
            length += 10;
    }
    return length;
}

} // namespace

bool ColumnLayout::longValue() const
{
    return type == jet4::kMemo || type == jet4::kOle;
}

std::uint16_t ColumnLayout::fixedSize() const
{
    // A Yes/No value lives in the null mask, so it takes no room in the row even if its descriptor
    // states a length.
    return type == jet4::kBoolean ? 0 : length;
}

// Numbers columns in list order and packs fixed ones without gaps. For a 4-byte fixed, a variable
// and an 8-byte fixed column, the fixed offsets are 0 and 4; the last gets varIndex 1, the number
// of variable columns before it.
void placeColumns(std::vector<ColumnLayout>& columns)
{
    std::uint16_t variables = 0;
    std::uint16_t offset = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        ColumnLayout& column = columns[i];
        column.number = static_cast<std::uint16_t>(i);
        column.varIndex = variables;
        column.fixedOffset = 0;
        if (column.fixed()) {
            column.fixedOffset = offset;
            offset = static_cast<std::uint16_t>(offset + column.fixedSize());
        } else {
            ++variables;
        }
    }
}

std::uint32_t definitionPageCount(const std::vector<ColumnLayout>& columns)
{
    const std::size_t length = bodyLength(columns);
    if (length <= jet4::kPageSize)
        return 1;
    const std::size_t perPage = jet4::kPageSize - kContinuationBodyAt;
    // The first page holds 4096 body bytes and each further one 4088, rounded up: 4097 bytes need
    // 2 pages, 8184 still 2, and 8185 need 3.
    return static_cast<std::uint32_t>(1 + (length - jet4::kPageSize + perPage - 1) / perPage);
}

std::vector<std::uint8_t> definitionPages(const TableDefinition& definition, std::uint32_t firstPage)
{
    const std::vector<ColumnLayout>& columns = definition.columns;
    std::vector<std::uint8_t> body(kDescriptorsAt + kDescriptorSize * columns.size(), 0);
    put32(&body[0x08], static_cast<std::uint32_t>(bodyLength(columns)));
    put32(&body[0x0C], kUnknownConstant);
    put32(&body[0x10], definition.rowCount);
    body[0x18] = 1;
    body[0x28] = definition.system ? 'S' : 'N';
    const auto variables = static_cast<std::uint16_t>(
        std::count_if(columns.begin(), columns.end(), [](const ColumnLayout& c) { return !c.fixed(); }));
    put16(&body[0x29], static_cast<std::uint16_t>(columns.size()));
    put16(&body[0x2B], variables);
    put16(&body[0x2D], static_cast<std::uint16_t>(columns.size()));
    put32(&body[0x37], definition.ownedMap);
    put32(&body[0x3B], definition.freeMap);

    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnLayout& column = columns[i];
        // This pointer holds only while body keeps its size; the loops below grow the vector and
        // therefore index it afresh.
        std::uint8_t* d = &body[kDescriptorsAt + kDescriptorSize * i];
        d[0] = column.type;
        put32(d + 1, kUnknownConstant);
        put16(d + 5, column.number);
        put16(d + 7, column.varIndex);
        put16(d + 9, column.number);
        put16(d + 11, kSortOrder);
        d[15] = column.flags;
        d[16] = column.extFlags;
        put16(d + 21, column.fixedOffset);
        put16(d + 23, column.length);
    }
    for (const ColumnLayout& column : columns) {
        std::vector<std::uint8_t> name;
        // Uncompressed, to match the 2 bytes per unit that bodyLength() counts.
        appendJetText(fromUtf8(column.name), false, name);
        const std::size_t at = body.size();
        body.resize(at + 2);
        put16(&body[at], static_cast<std::uint16_t>(name.size()));
        body.insert(body.end(), name.begin(), name.end());
    }
    // Needs exactly one entry per Memo or OLE column, or the body differs from the length stored
    // at 0x08 and the page count.
    for (const LongValueMaps& maps : definition.longValueMaps) {
        const std::size_t at = body.size();
        body.resize(at + 10);
        put16(&body[at], maps.column);
        put32(&body[at + 2], maps.owned);
        put32(&body[at + 6], maps.free);
    }
    body.push_back(0xFF);
    body.push_back(0xFF);

    // Split the body over pages: the first carries bytes 0.., the others 8.. of theirs.
    const std::uint32_t count = definitionPageCount(columns);
    std::vector<std::uint8_t> pages(std::size_t{count} * jet4::kPageSize, 0);
    std::size_t taken = 0;
    for (std::uint32_t p = 0; p < count; ++p) {
        std::uint8_t* page = &pages[std::size_t{p} * jet4::kPageSize];
        const std::size_t at = p == 0 ? 0 : kContinuationBodyAt;
        const std::size_t n = std::min(body.size() - taken, jet4::kPageSize - at);
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(taken), n, page + at);
        taken += n;
        // The page header is written after the copy, because on the first page the body's own
        // first 8 bytes, still zero, land here.
        page[0] = jet4::kDefinitionPage;
        page[1] = 0x01;
        const std::size_t free = jet4::kPageSize - at - n;
        // The stored figure is 8 less than the real gap and stops at 0: a 96-byte body leaves 4000
        // bytes and stores 3992.
        put16(page + 2, static_cast<std::uint16_t>(free >= 8 ? free - 8 : 0));
        // Links to the next page by number, with 0 on the last, so the pages must be stored
        // consecutively from firstPage.
        put32(page + 4, p + 1 < count ? firstPage + p + 1 : 0);
    }
    return pages;
}

} // namespace kova::generator
