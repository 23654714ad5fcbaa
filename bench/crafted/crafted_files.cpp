/*
 * Writes Jet 4 databases of awkward shapes: huge catalogs, definition chains that lead nowhere,
 * one memo shared by many records, and table names that differ only in case. writeCrafted turns a
 * byte budget into pages and passes them to the writer of the chosen kind, while writeCaseTwins
 * has a fixed content. Each writer reserves the first three pages, writes its tables and usage
 * maps, and ends in finish, which adds the catalog and commits. Catalog entries refer to a table
 * by its definition page, so many names can share one definition.
 */
#include "crafted_files.h"

#include "catalog_writer.h"
#include "header_writer.h"
#include "jet4.h"
#include "little_endian.h"
#include "table_definition.h"
#include "table_writer.h"
#include "text_encoding.h"

#include <stdexcept>
#include <vector>

namespace kova::crafted {
namespace {

using namespace kova::generator;

constexpr double kCreated = 45000.0; // 2023-03-15
// Catalog rows of a short name take some 70 bytes: about this many fit a page.
constexpr std::uint64_t kCatalogRowsPerPage = 55;

ColumnLayout longColumn(const std::string& name)
{
    return {name, jet4::kLong, jet4::kFixedColumn, 0, 4};
}

ColumnLayout memoColumn(const std::string& name)
{
    return {name, jet4::kMemo, jet4::kVariableColumn, 0, 0};
}

// Drops a partial last page. The 64 KB floor gives 16 pages of 4 KB, so the chain of pages / 4 in
// writeBrokenDefinitions has at least 4 pages and its modulo never divides by zero.
std::uint64_t pagesFor(std::uint64_t bytes)
{
    if (bytes < 64 * 1024)
        throw std::invalid_argument("a crafted file takes at least 64 KB");
    return bytes / jet4::kPageSize;
}

// A table of Id values `first`, `first` + 1, ... (`rows` of them); returns its definition page.
std::uint32_t writeIdTable(PageWriter& file, DataPageWriter& maps, std::int64_t first, int rows)
{
    std::vector<ColumnLayout> columns{longColumn("Id")};
    placeColumns(columns);
    // The definition's page is reserved before any row is written, because TableWriter takes its
    // number.
    const std::uint32_t definition = file.allocate(definitionPageCount(columns));
    TableWriter table(file, columns, definition, false);
    std::vector<Value> row(1);
    row[0].null = false;
    for (int i = 0; i < rows; ++i) {
        row[0].integer = first + i;
        table.addRow(row);
    }
    table.finish(maps);
    return definition;
}

// The catalog, the global map and the header; then the file is moved into place.
void finish(PageWriter& file, DataPageWriter& maps, const std::vector<CatalogTable>& tables)
{
    // writeCatalog is handed maps, so maps.finish() has to wait for it. An exception in any step
    // before commit() leaves the function without committing.
    writeCatalog(file, maps, tables, {}, kCreated);
    maps.finish();
    writeGlobalMap(file);
    writeHeader(file, kCreated);
    file.commit();
}

// One real table of three records under a great many names. For 16 pages the loop adds 879 names
// to "data", 880 entries in all, each with the same definition page.
void writeNames(std::uint64_t pages, const std::filesystem::path& path)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    const std::uint32_t data = writeIdTable(file, maps, 1, 3);
    std::vector<CatalogTable> tables{{"data", data, 0}};
    for (std::uint64_t i = 1; i < pages * kCatalogRowsPerPage; ++i)
        tables.push_back({"t" + std::to_string(i), data, 0});
    finish(file, maps, tables);
}

// A quarter of the pages forms one chain of definition pages, and the names enter it at every
// position. With 16 pages the chain has 4, and 12 * 55 = 660 names are spread over them, so a
// reader that follows each name walks the same tail again and again.
void writeBrokenDefinitions(std::uint64_t pages, const std::filesystem::path& path)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    const auto chain = static_cast<std::uint32_t>(pages / 4);
    const std::uint32_t first = file.allocate(chain);
    std::vector<std::uint8_t> page(jet4::kPageSize, 0);
    page[0] = jet4::kDefinitionPage;
    page[1] = 0x01;
    for (std::uint32_t p = 0; p < chain; ++p) {
        // Each page continues on the next; the last one on a page far past the end of the file.
        put32(&page[4], p + 1 < chain ? first + p + 1 : 0x00FFFFFF);
        file.write(first + p, page.data());
    }
    std::vector<CatalogTable> tables;
    for (std::uint64_t i = 1; i <= (pages - chain) * kCatalogRowsPerPage; ++i)
        tables.push_back({"t" + std::to_string(i), first + static_cast<std::uint32_t>(i % chain), 0});
    finish(file, maps, tables);
}

void writeSharedMemo(std::uint64_t pages, const std::filesystem::path& path)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    std::vector<ColumnLayout> columns{longColumn("Id"), memoColumn("Note")};
    placeColumns(columns);
    const std::uint32_t definition = file.allocate(definitionPageCount(columns));
    DataPageWriter data(file, definition);
    std::vector<LongValueWriter> memos;
    memos.emplace_back(file);
    RowWriter rows(columns);

    std::vector<Value> values(2);
    values[0].null = false;
    values[0].integer = 1;
    values[1].null = false;
    // The text has half as many characters as the budget has bytes: 32768 for 16 pages.
    values[1].text.assign(static_cast<std::size_t>(pages * jet4::kPageSize / 2), u'm');
    std::vector<std::uint8_t> row = rows.encode(values, memos);
    memos[0].finish();
    // The other records are copies of the first, with their own Id: their memo headers all
    // point to the first record's chain.
    std::uint32_t live = 0;
    // The second condition forces at least two records, even if the memo alone has used up the
    // budget; otherwise nothing would share the chain. live ends as the number of rows added.
    for (std::int64_t id = 1; file.pageCount() < pages || id <= 2; ++id, ++live) {
        // Only the Id is patched in the encoded row. The 2 skips the column count at the start of
        // a Jet 4 row.
        put32(&row[2 + columns[0].fixedOffset], static_cast<std::uint32_t>(id));
        data.add(row);
    }
    data.finish();

    TableDefinition table;
    table.columns = columns;
    table.rowCount = live;
    table.ownedMap = maps.add(usageMapRow(data.pages(), file));
    table.freeMap = maps.add(usageMapRow(PageSet(), file));
    table.longValueMaps.push_back(
        {columns[1].number, maps.add(usageMapRow(memos[0].pages(), file)), maps.add(usageMapRow(PageSet(), file))});
    // The definition is written last because it holds the places of the usage maps, which need the
    // finished page sets. Its page was reserved early because the data pages are tied to it.
    const std::vector<std::uint8_t> bytes = definitionPages(table, definition);
    for (std::size_t p = 0; p * jet4::kPageSize < bytes.size(); ++p)
        file.write(definition + static_cast<std::uint32_t>(p), &bytes[p * jet4::kPageSize]);
    finish(file, maps, {{"memos", definition, 0}});
}

} // namespace

Kind kindNamed(const std::string& name)
{
    if (name == "names")
        return Kind::Names;
    if (name == "definitions")
        return Kind::BrokenDefinitions;
    if (name == "memo")
        return Kind::SharedMemo;
    throw std::invalid_argument("unknown kind of crafted file: " + name);
}

// The size is checked before a writer creates anything. A new Kind needs a case here and a name in
// kindNamed.
void writeCrafted(Kind kind, std::uint64_t bytes, const std::filesystem::path& file)
{
    const std::uint64_t pages = pagesFor(bytes);
    switch (kind) {
    case Kind::Names:
        return writeNames(pages, file);
    case Kind::BrokenDefinitions:
        return writeBrokenDefinitions(pages, file);
    case Kind::SharedMemo:
        return writeSharedMemo(pages, file);
    }
}

// The two tables differ in both count and values (Ids 1 to 2 against 101 to 105), so a reader that
// takes one for the other shows it.
void writeCaseTwins(const std::filesystem::path& path)
{
    PageWriter file(path);
    file.allocate(3);
    DataPageWriter maps(file, 0);
    const std::uint32_t lower = writeIdTable(file, maps, 1, 2);
    const std::uint32_t upper = writeIdTable(file, maps, 101, 5);
    finish(file, maps, {{"data", lower, 0}, {"DATA", upper, 0}});
}

} // namespace kova::crafted
