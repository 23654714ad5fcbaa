#include "platform/jet/database.h"

#include "platform/jet/properties.h"
#include "platform/jet/row.h"

#include <algorithm>

namespace kova::jet {

Database::Read::Read(Database& db)
    : budget(db.file_->heldSize()), context{*db.file_, db.format(), db.codePage(), budget, db.pointed_}
{
}

// A record on a page other than its slot's takes its bytes from the database's budget too.
Row Database::rowOf(const TableInfo& table, const RowData& data)
{
    if (data.moved)
        pointed_.take(data.bytes.size(), data.page.number());
    return Row(data.bytes, format(), table.def);
}

Database::Database(const std::filesystem::path& path, std::string_view password, std::string_view shownAs)
    : Database(std::make_shared<PageFile>(path, shownAs), password)
{
}

Database::Database(int fd, const std::filesystem::path& path, std::string_view password)
    : Database(std::make_shared<PageFile>(fd, path), password)
{
}

Database::Database(std::shared_ptr<PageFile> file, std::string_view password, bool salvage)
    : file_(std::move(file)), walk_(std::make_shared<PageWalk>(*file_)), header_(readHeader(*file_, password, !salvage)),
      pointed_(kPointedFactor * file_->heldSize() + kPointedSlack,
               "records point to the same rows or memos over and over, more than "
                   + std::to_string(kPointedFactor) + " times the file's size"),
      definitionPagesLeft_(2 * file_->heldPageCount()),
      complex_(file_->heldSize())
{
    try {
        if (salvage)
            checkCatalogPage(*file_);
        catalog_ = readTableDef(*file_, format(), codePage(), kCatalogPage, definitionPagesLeft_);
        // One budget for all entries: their texts lie in different records and long values.
        Read read(*this);
        TableCursor cursor = cursorOn(catalog_);
        Catalog entries = readCatalog(read.context, catalog_, cursor);
        tables_ = std::move(entries.tables);
        queries_ = std::move(entries.queries);
    } catch (const Error& e) {
        if (!salvage)
            throw;
        catalogError_ = e;
    }
}

std::shared_ptr<const TableInfo> Database::table(const CatalogEntry& entry)
{
    // A failure names the table through which the definition was read.
    const auto failure = [&entry](Error error) {
        error.table = entry.name;
        return error;
    };
    if (entry.type == ObjectType::LinkedTable)
        throw failure(Error(ErrorKind::LinkUnavailable, "'" + entry.name + "' is linked to another database."));
    if (auto it = cache_.find(entry.id); it != cache_.end())
        return it->second;
    if (auto it = failed_.find(entry.id); it != failed_.end())
        throw failure(it->second);
    try {
        if (entry.id <= 0 || !file_->valid(static_cast<std::uint32_t>(entry.id)))
            damaged(0, "the catalog entry of table '" + entry.name + "' points outside the file");
        auto info = readTable(entry);
        cache_.emplace(entry.id, info);
        return info;
    } catch (const Error& e) {
        // Many catalog entries may name the same definition: it is read once, whatever comes of it.
        failed_.emplace(entry.id, e);
        throw failure(e);
    }
}

const CatalogEntry* Database::complexColumnsTable()
{
    for (const CatalogEntry& e : tables_)
        if (e.name == "MSysComplexColumns")
            return &e;
    return complexColumnsId_ ? tableAt(complexColumnsId_) : nullptr;
}

std::shared_ptr<const TableInfo> Database::readTable(const CatalogEntry& entry)
{
    auto info = std::make_shared<TableInfo>();
    info->def = readTableDef(*file_, format(), codePage(), static_cast<std::uint32_t>(entry.id), definitionPagesLeft_);
    // A page holds the definition of one table at most, so the definitions of all tables take
    // at most the file's pages together. More means definitions that continue on the same pages,
    // and the definitions kept would grow with the square of the file's size.
    if (definitionPages_ + info->def.pages > file_->heldPageCount())
        damaged(info->def.page, "table definitions share their pages");
    definitionPages_ += info->def.pages;
    const std::size_t n = info->def.columns.size();
    info->resultTypes.assign(n, 0);
    info->complexTypes.assign(n, std::string());

    bool calculated = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Column& c = info->def.columns[i];
        calculated = calculated || c.calculated();
        if (c.type == kComplex) {
            Read read(*this);
            info->complexTypes[i] = complex_.typeTable(*this, read.context, c.complexId);
        }
    }
    if (calculated) {
        std::vector<std::uint8_t> blob = properties(entry);
        const auto types = readResultTypes(Bytes(blob), codePage());
        for (std::size_t i = 0; i < n; ++i)
            if (auto it = types.find(info->def.columns[i].name); it != types.end())
                info->resultTypes[i] = it->second;
    }
    return info;
}

std::shared_ptr<const IndexDefs> Database::indexes(const TableInfo& table)
{
    const std::uint32_t page = table.def.page;
    if (auto it = indexes_.find(page); it != indexes_.end())
        return it->second;
    if (auto it = failedIndexes_.find(page); it != failedIndexes_.end())
        throw it->second;
    try {
        // The chain was read whole before, so the same pages are read again, and no more.
        std::uint64_t pagesLeft = table.def.pages;
        std::uint32_t pages = 0;
        const std::vector<std::uint8_t> body = readTableDefBytes(*file_, page, pages, pagesLeft);
        auto defs = std::make_shared<const IndexDefs>(readIndexDefs(Bytes(body, page), format(), codePage(), table.def));
        indexes_.emplace(page, defs);
        return defs;
    } catch (const Error& e) {
        failedIndexes_.emplace(page, e);
        throw;
    }
}

std::vector<std::uint8_t> Database::properties(const CatalogEntry& entry)
{
    if (catalog_.page != kCatalogPage || entry.placePage == kNoCatalogRecord.pageIndex)
        damaged(0, "the catalog record of '" + entry.name
                       + "', which holds its properties (the result types of calculated fields among them), is lost");
    Read read(*this);
    TableCursor cursor = cursorOn(catalog_);
    return readCatalogProperties(read.context, catalog_, cursor, entry.place());
}

const CatalogEntry* Database::tableAt(std::int32_t page)
{
    if (!byIdSorted_) {
        // A table linked to another file has no definition here, whatever its Id.
        for (std::size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i].type != ObjectType::LinkedTable)
                byId_.emplace_back(tables_[i].id, i);
        std::sort(byId_.begin(), byId_.end());
        byIdSorted_ = true;
    }
    auto it = std::lower_bound(byId_.begin(), byId_.end(), std::make_pair(page, std::size_t{0}));
    if (it == byId_.end() || it->first != page)
        return nullptr;
    return &tables_[it->second];
}

TableCursor Database::cursor(const TableInfo& table)
{
    return cursorOn(table.def);
}

TableCursor Database::cursorOn(const TableDef& def)
{
    auto known = pages_.find(def.page);
    if (known == pages_.end()) {
        auto pages = std::make_shared<TablePages>(*file_, format(), def);
        // Each table's map lists a page at most once, but many tables may list the same pages:
        // what is kept for all tables stays within a few entries per page of the file.
        cachedPages_ += pages->pages.size();
        if (cachedPages_ > 4 * file_->heldPageCount()) {
            pages_.clear();
            cachedPages_ = pages->pages.size();
        }
        known = pages_.emplace(def.page, std::move(pages)).first;
    }
    return TableCursor(file_, format(), def, known->second, walk_);
}

Value Database::readColumn(Read& read, const TableInfo& table, const Row& row, std::size_t index)
{
    const Column& column = table.def.columns.at(index);
    Value value = readValue(read.context, row, column, table.resultTypes.at(index));
    const auto* key = std::get_if<std::int32_t>(&value);
    if (column.type != kComplex || column.calculated() || !key)
        return value;
    if (!read.inflated)
        read.inflated.emplace(ComplexColumns::kInflatedFactor * file_->heldSize() + kPointedSlack,
                              "attached files inflate to more than " + std::to_string(ComplexColumns::kInflatedFactor)
                                  + " times the file's size");
    try {
        return complex_.content(*this, read.context, *read.inflated, column, *key);
    } catch (const Error& e) {
        Error named(e.kind(), "The content of field '" + column.name + "' cannot be read: " + e.what());
        named.page = e.page;
        named.table = e.table;
        throw named;
    }
}

Value Database::value(const TableInfo& table, const RowData& data, std::size_t index)
{
    const Row row = rowOf(table, data);
    Read read(*this);
    return readColumn(read, table, row, index);
}

std::vector<Value> Database::values(const TableInfo& table, const RowData& data)
{
    const Row row = rowOf(table, data);
    Read read(*this);
    std::vector<Value> out;
    out.reserve(table.def.columns.size());
    for (std::size_t i = 0; i < table.def.columns.size(); ++i)
        out.push_back(readColumn(read, table, row, i));
    return out;
}

} // namespace kova::jet
