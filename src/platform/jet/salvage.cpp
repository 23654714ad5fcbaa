#include "platform/jet/salvage.h"

#include "platform/jet/complex_columns.h"
#include "platform/jet/data_page.h"
#include "platform/jet/usage_map.h"

#include <algorithm>

namespace kova::jet {
namespace {

// The owner field of long-value pages: the bytes "LVAL".
constexpr std::uint32_t kLongValueOwner = 0x4C41564C;
// The global usage map, row 0 of page 1: the pages that are free.
constexpr std::uint32_t kGlobalMap = 1u << 8;
// A table-type byte of 'S' marks a system table in its definition.
constexpr std::uint8_t kSystemTableType = 0x53;

// The rows of a data page that are not deleted: the records it holds, moved ones counted at
// their own slot. Raises Damaged when the page's slot table cannot be read.
std::uint64_t rowsOn(const Page& page, const Format& format)
{
    DataPage data(page, format);
    std::uint64_t rows = 0;
    for (std::uint16_t slot = 0; slot < data.slotCount(); ++slot)
        rows += !(data.slotWord(slot) & kSlotDeleted);
    return rows;
}

std::string messageOf(const Error& error)
{
    return error.what();
}

} // namespace

void PageList::add(std::uint32_t page)
{
    if (!first.empty() && first.back() == page)
        return;
    ++count;
    if (first.size() < kKept)
        first.push_back(page);
}

Salvage::Salvage(const std::filesystem::path& path, std::string_view password)
    : database_(new Database(std::make_shared<PageFile>(path), password, true))
{
    mapPagesLeft_ = 2 * database_->file_->heldPageCount();
    indexPages();
    readCatalog();
    if (catalogError() || catalog_.damaged())
        recoverTables();
}

void Salvage::indexPages()
{
    PageFile& file = *database_->file_;
    try {
        free_ = readUsageMap(file, database_->format(), kGlobalMap, file.heldPageCount());
    } catch (const Error&) {
        // Without the global map every page counts as in use.
    }
    std::vector<std::uint32_t> continued; // pages that a definition continues on
    for (const PageSpan& span : file.heldPages()) {
        file.willNeed(span.first, span.end - span.first);
        for (std::uint32_t number = std::max<std::uint32_t>(span.first, 1); number < span.end; ++number) {
            const Bytes page = file.page(number).bytes();
            if (page.u8(0) == 0x01 && page.u32(4) != kLongValueOwner) {
                owned_.push_back({page.u32(4), number});
            } else if (page.u8(0) == 0x02) {
                definitions_.push_back(number);
                if (page.u32(4) != 0)
                    continued.push_back(page.u32(4));
            }
        }
    }
    std::sort(owned_.begin(), owned_.end());
    std::sort(continued.begin(), continued.end());
    std::erase_if(definitions_, [&](std::uint32_t page) {
        return std::binary_search(continued.begin(), continued.end(), page) || isFree(page);
    });
}

bool Salvage::isFree(std::uint32_t page) const
{
    return std::binary_search(free_.begin(), free_.end(), page);
}

std::vector<std::uint32_t> Salvage::ownedBy(std::uint32_t owner, bool all) const
{
    auto it = std::lower_bound(owned_.begin(), owned_.end(), Owned{owner, 0});
    std::vector<std::uint32_t> pages;
    for (; it != owned_.end() && it->owner == owner; ++it)
        if (all || !isFree(it->page))
            pages.push_back(it->page);
    return pages;
}

bool Salvage::recovered(const CatalogEntry& entry) const
{
    return entry.placePage == kNoCatalogRecord.pageIndex && entry.type == ObjectType::LocalTable
           && std::binary_search(recovered_.begin(), recovered_.end(), static_cast<std::uint32_t>(entry.id));
}

// The catalog's own records, salvaged like a table's. When the normal read of the catalog
// failed, the entries of the records read become the tables.
void Salvage::readCatalog()
{
    Database& db = *database_;
    if (db.catalog_.page != kCatalogPage) {
        catalog_.definitionError = messageOf(*catalogError());
        catalog_.normalError = catalog_.definitionError;
        for (const std::uint32_t page : ownedBy(kCatalogPage, false))
            loseRows(page, catalog_);
        return;
    }
    TableInfo info;
    info.def = db.catalog_;
    info.resultTypes.assign(info.def.columns.size(), 0);
    info.complexTypes.assign(info.def.columns.size(), std::string());
    catalog_.storedCount = info.def.storedRowCount;
    std::vector<CatalogEntry> entries;
    walk(info, catalog_, [&](SalvagedRecord& record) {
        if (!catalogError())
            return;
        if (std::optional<CatalogEntry> entry = tableEntryOf(info.def, record.values)) {
            entry->setPlace(record.place.value_or(kNoCatalogRecord));
            entries.push_back(std::move(*entry));
        }
    });
    if (catalogError())
        db.tables_ = std::move(entries);
}

// Definition pages that no entry of the catalog reaches become tables of their own. A page that
// does not read as a definition is none (a continuation whose first page is lost, say).
void Salvage::recoverTables()
{
    Database& db = *database_;
    PageFile& file = *db.file_;
    std::vector<std::int32_t> reached;
    for (const CatalogEntry& entry : db.tables_)
        if (entry.type != ObjectType::LinkedTable)
            reached.push_back(entry.id);
    std::sort(reached.begin(), reached.end());
    std::uint64_t pagesLeft = 2 * file.heldPageCount();
    const std::size_t typeAt = db.format().jet3 ? 0x14 : 0x28;
    for (const std::uint32_t page : definitions_) {
        if (page == kCatalogPage || std::binary_search(reached.begin(), reached.end(), static_cast<std::int32_t>(page)))
            continue;
        try {
            if (hasComplexColumnsShape(readTableDef(file, db.format(), db.codePage(), page, pagesLeft))
                && !db.complexColumnsId_)
                db.complexColumnsId_ = static_cast<std::int32_t>(page);
        } catch (const Error&) {
            continue;
        }
        CatalogEntry entry;
        entry.name = "Recovered table " + std::to_string(page);
        entry.id = static_cast<std::int32_t>(page);
        entry.flags = file.page(page).bytes().u8(typeAt) == kSystemTableType ? 0x80000000u : 0u;
        entry.setPlace(kNoCatalogRecord);
        db.tables_.push_back(std::move(entry));
        recovered_.push_back(page);
    }
    db.byId_.clear();
    db.byIdSorted_ = false;
}

TableAccount Salvage::read(const CatalogEntry& entry, const std::function<void(SalvagedRecord&)>& take)
{
    TableAccount account;
    if (entry.type != ObjectType::LocalTable) {
        account.linked = true;
        return account;
    }
    // Tables that name the same definition share their records: they are read, or counted as
    // lost, through the first of them only.
    if (walked_.emplace(entry.id, &entry).first->second != &entry) {
        account.definitionError = "the table's definition (page " + std::to_string(entry.id) + ") is another table's";
        return account;
    }
    std::shared_ptr<const TableInfo> info;
    try {
        info = database_->table(entry);
    } catch (const Error& e) {
        account.definitionError = messageOf(e);
        account.normalError = account.definitionError;
        if (entry.id > 0)
            for (const std::uint32_t page : ownedBy(static_cast<std::uint32_t>(entry.id), false))
                loseRows(page, account);
        return account;
    }
    account.storedCount = info->def.storedRowCount;
    walk(*info, account, take);
    return account;
}

void Salvage::walk(const TableInfo& table, TableAccount& account, const std::function<void(SalvagedRecord&)>& take)
{
    PageFile& file = *database_->file_;
    const std::vector<std::uint32_t> owned = ownedBy(table.def.page, true);
    std::vector<std::uint32_t> listed;
    try {
        listed = readUsageMap(file, database_->format(), table.def.ownedPages, mapPagesLeft_, &account.pastEnd);
        mapPagesLeft_ -= listed.size();
        account.mapRead = true;
    } catch (const Error& e) {
        account.normalError = messageOf(e);
        if (RowPointer::from(table.def.ownedPages).page >= file.pageCount())
            ++account.pastEnd;
    }
    if (!account.mapRead) {
        for (const std::uint32_t page : owned)
            if (!isFree(page))
                readPage(table, page, account, false, 0, take);
        return;
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (std::binary_search(owned.begin(), owned.end(), listed[i])) {
            readPage(table, listed[i], account, true, static_cast<std::uint32_t>(i), take);
            continue;
        }
        account.damagedPages.add(listed[i]); // no longer a data page of the table
        try {
            checkListedPage(file.page(listed[i]).bytes());
        } catch (const Error& e) {
            // A page of no kind: the normal read fails there.
            if (!account.normalError)
                account.normalError = messageOf(e);
        }
    }
    for (const std::uint32_t page : owned) {
        if (std::binary_search(listed.begin(), listed.end(), page) || isFree(page))
            continue;
        ++account.unlistedPages;
        try {
            account.unlistedRows += rowsOn(file.page(page), database_->format());
        } catch (const Error&) {
            // An abandoned page whose rows cannot be counted adds none.
        }
    }
}

void Salvage::readPage(const TableInfo& table, std::uint32_t number, TableAccount& account, bool listed,
                       std::uint32_t index, const std::function<void(SalvagedRecord&)>& take)
{
    Database& db = *database_;
    PageFile& file = *db.file_;
    // The normal read fails with the first error it meets on the map's pages.
    const auto lose = [&](const Error* error) {
        if (listed && error && !account.normalError)
            account.normalError = messageOf(*error);
    };
    const Page page = file.page(number);
    std::optional<DataPage> data;
    try {
        data.emplace(page, db.format());
    } catch (const Error& e) {
        account.damagedPages.add(number);
        lose(&e);
        return;
    }
    std::uint16_t live = 0; // the records before this one in the normal read's order
    for (std::uint16_t slot = 0; slot < data->slotCount(); ++slot) {
        if (data->slotWord(slot) & kSlotDeleted)
            continue;
        const std::optional<RowSlot> row = data->row(slot);
        if (!row) {
            // The normal read passes over a slot whose extent is no row; it is a row lost here.
            ++account.lost;
            account.lostPages.add(number);
            continue;
        }
        SalvagedRecord record{number, slot, number, std::nullopt, {}};
        if (listed)
            record.place = RecordPlace{index, live};
        ++live;
        try {
            const RowData data = followRow(file, db.format(), table.def.page, page, *row, slot);
            record.bodyPage = data.page.number();
            record.values = db.values(table, data);
        } catch (const Error& e) {
            ++account.lost;
            account.lostPages.add(number);
            lose(&e);
            continue;
        }
        ++account.read;
        take(record);
    }
}

void Salvage::loseRows(std::uint32_t number, TableAccount& account)
{
    try {
        const std::uint64_t rows = rowsOn(database_->file_->page(number), database_->format());
        account.lost += rows;
        if (rows > 0)
            account.lostPages.add(number);
    } catch (const Error&) {
        account.damagedPages.add(number);
    }
}

std::vector<OrphanRows> Salvage::orphans()
{
    const PageFile& file = *database_->file_;
    std::vector<std::int32_t> named{static_cast<std::int32_t>(kCatalogPage)};
    for (const CatalogEntry& entry : tables())
        named.push_back(entry.id);
    std::sort(named.begin(), named.end());
    // With the whole catalog read, a definition that it does not name is a deleted table's.
    const bool complete = !catalogError() && !catalog_.damaged();
    std::vector<OrphanRows> out;
    for (auto it = owned_.begin(); it != owned_.end();) {
        const std::uint32_t owner = it->owner;
        const auto end = std::find_if(it, owned_.end(), [&](const Owned& o) { return o.owner != owner; });
        // Pages that hold usage maps name page 0 or 1 as their owner.
        const bool orphan = owner > 1 && file.valid(owner)
                            && !std::binary_search(named.begin(), named.end(), static_cast<std::int32_t>(owner))
                            && !(complete && std::binary_search(definitions_.begin(), definitions_.end(), owner));
        if (orphan) {
            OrphanRows rows{owner, {}};
            rows.account.definitionError =
                "its definition (page " + std::to_string(owner) + ") is gone or cannot be read";
            for (; it != end; ++it)
                if (!isFree(it->page))
                    loseRows(it->page, rows.account);
            if (rows.account.lost > 0 || rows.account.damagedPages.count > 0)
                out.push_back(std::move(rows));
        }
        it = end;
    }
    return out;
}

} // namespace kova::jet
