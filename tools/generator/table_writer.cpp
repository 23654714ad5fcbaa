/*
 * Encoded rows go straight to the data pages, while the Memo and OLE writers handed to the encoder
 * collect their own page series. finish() closes these writers, turns their page sets into
 * usage-map rows and writes the definition last, because it holds the row pointers of those maps
 * and the live count. Rows therefore have to be added before finish().
 */
#include "table_writer.h"

#include "jet4.h"
#include "usage_map_writer.h"

#include <limits>
#include <stdexcept>

namespace kova::generator {

TableWriter::TableWriter(PageWriter& file, std::vector<ColumnLayout> columns, std::uint32_t definitionPage, bool system)
    : file_(file), rows_(std::move(columns)), definitionPage_(definitionPage), system_(system), data_(file, definitionPage)
{
    // One writer per Memo/OLE column, in column order; finish() pairs them up again by walking the
    // columns in the same order.
    for (const ColumnLayout& column : rows_.columns())
        if (column.longValue())
            longValues_.emplace_back(file);
}

void TableWriter::addRow(const std::vector<Value>& values, bool deleted)
{
    data_.add(rows_.encode(values, longValues_), deleted);
    // A deleted row takes up room on a data page but stays out of the definition's record count.
    if (!deleted) {
        if (liveRows_ == std::numeric_limits<std::uint32_t>::max())
            throw std::runtime_error("a table holds at most 4294967295 records");
        ++liveRows_;
    }
}

void TableWriter::addEncoded(std::span<const std::uint8_t> row)
{
    data_.add(row);
    if (liveRows_ == std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("a table holds at most 4294967295 records");
    ++liveRows_;
}

void TableWriter::finish(DataPageWriter& maps)
{
    data_.finish();
    TableDefinition definition;
    definition.columns = rows_.columns();
    definition.system = system_;
    definition.rowCount = liveRows_;
    definition.ownedMap = maps.add(usageMapRow(data_.pages(), file_));
    // An empty set gives an inline map with no bit set.
    definition.freeMap = maps.add(usageMapRow(PageSet(), file_));
    std::size_t longValue = 0;
    for (const ColumnLayout& column : definition.columns) {
        if (!column.longValue())
            continue;
        LongValueWriter& writer = longValues_[longValue++];
        writer.finish();
        const std::uint32_t owned = maps.add(usageMapRow(writer.pages(), file_));
        definition.longValueMaps.push_back({column.number, owned, maps.add(usageMapRow(PageSet(), file_))});
    }
    const std::vector<std::uint8_t> pages = definitionPages(definition, definitionPage_);
    for (std::size_t p = 0; p * jet4::kPageSize < pages.size(); ++p)
        file_.write(definitionPage_ + static_cast<std::uint32_t>(p), &pages[p * jet4::kPageSize]);
}

} // namespace kova::generator
