#pragma once
// One table as it is written: its rows go onto data pages owned by its definition page, its
// long values onto LVAL pages (one series per Memo/OLE column), and at the end come its usage
// maps and its definition.

#include "data_page_writer.h"
#include "long_value_writer.h"
#include "page_writer.h"
#include "row_writer.h"
#include "table_definition.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kova::generator {

class TableWriter {
public:
    // `definitionPage` and the pages after it are allocated for the definition
    // (definitionPageCount() of them); the first is the table's id in the catalog.
    TableWriter(PageWriter& file, std::vector<ColumnLayout> columns, std::uint32_t definitionPage, bool system);

    const RowWriter& rows() const { return rows_; }
    void addRow(const std::vector<Value>& values, bool deleted = false);
    // Places a live row encoded elsewhere, as it is (crafted files).
    void addEncoded(std::span<const std::uint8_t> row);
    // Writes the open pages, the usage maps (as rows on `maps`) and the definition.
    void finish(DataPageWriter& maps);

private:
    PageWriter& file_;
    RowWriter rows_;
    std::uint32_t definitionPage_;
    bool system_;
    DataPageWriter data_;
    std::vector<LongValueWriter> longValues_;
    std::uint32_t liveRows_ = 0;
};

} // namespace kova::generator
