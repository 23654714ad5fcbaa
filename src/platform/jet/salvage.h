#pragma once
// The salvage read of a damaged database: every record that can still be read whole, and an
// account of what cannot. The normal read is all or nothing (a bad page fails its table, a bad
// catalog the file); a salvage read goes on past what is damaged and says what it lost.
//
// Where a table's records are looked for:
//  - its usage map, when the map reads: the pages that the map lists and whose header names the
//    table's definition page as their owner, ascending (the normal read's order). A page that the
//    map lists but that is no data page of the table was destroyed or replaced: it is counted as
//    damaged. Pages that name the table as owner but that the map does not list are not read:
//    real files hold abandoned copies of a table's pages (with rows that look live) that only the
//    map tells apart; the account gives their number and rows.
//  - when the map cannot be read, every page whose header says it is a data page (type 0x01)
//    owned by the table's definition page, ascending, but those that the file's global map (page
//    1) lists as free, which are abandoned.
// On each page each slot that is not deleted is a row of the table, but a row moved to another
// page, which is read through the pointer in its own slot. A row is handed on only when every
// value of it decodes, long values and moved rows included (Database::values, with its budgets);
// otherwise it is lost, and counted with its page. A record is never made up or partly filled.
//
// Tables come from the catalog. When the catalog cannot be read whole, the catalog's own records
// are salvaged like a table's, and definition pages (type 0x02) that no catalog entry reaches
// become tables named "Recovered table N" (N the page), their fields named by the definition.
// Data pages whose owner is no readable definition are not read (their rows cannot be typed
// without doubt): their rows are counted as lost, by owner page.
//
// Cost: one scan of all page headers when the salvage opens, which indexes the data pages by
// owner for every table; each table then reads its own pages, and a page has one owner, so a
// whole salvage reads each page a fixed number of times. What all usage maps list together is
// bounded by the file's pages. Memory: the index (a few bytes a page), never a record more than
// the one being handed on; page lists in accounts keep their first kKept pages and a count.

#include "platform/jet/database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kova::jet {

// Pages named in an account: the first kKept, ascending as they were met, and how many in all.
struct PageList {
    static constexpr std::size_t kKept = 100;
    std::vector<std::uint32_t> first;
    std::uint64_t count = 0;
    // Adds `page` unless it is the last one added.
    void add(std::uint32_t page);
};

// What a salvage read found of one table.
struct TableAccount {
    std::uint64_t read = 0;          // records read whole and handed on
    std::uint64_t lost = 0;          // rows found that could not be read
    PageList lostPages;              // the pages of those rows' own slots
    PageList damagedPages;           // pages of the table that cannot be read at all: rows unknown
    std::uint64_t pastEnd = 0;       // pages of the table past the end of the file: its map's, those it lists
    std::uint32_t storedCount = 0;   // the record count the definition holds (may be stale)
    bool mapRead = false;            // the usage map was read; else pages were found by their owner
    std::uint64_t unlistedPages = 0; // pages that name the table as owner but that its map does not list
    std::uint64_t unlistedRows = 0;  // rows on them (not read: abandoned copies)
    bool linked = false;             // linked to another database or an ODBC source: nothing here to read
    std::optional<std::string> definitionError; // the definition cannot be read: no record can be
    std::optional<std::string> normalError;     // why the normal read of the table fails

    // Rows found: read and lost together.
    std::uint64_t found() const { return read + lost; }
    // Something of the table is lost: rows, pages, its definition, or what the normal read needs
    // (its usage map, say), even where every row was found another way.
    bool damaged() const
    {
        return lost > 0 || damagedPages.count > 0 || pastEnd > 0 || definitionError || normalError;
    }
    // The definition's count differs from the rows found (a stale count, or rows on damaged pages).
    bool countDiffers() const { return !definitionError && !linked && storedCount != found(); }
};

// A record read whole: where its own slot is, its place in the normal read's order when its page
// is one of the usage map's, and its values in the table's column order.
struct SalvagedRecord {
    std::uint32_t page = 0;
    std::uint16_t slot = 0;
    std::uint32_t bodyPage = 0; // the page of its bytes: its own, or the one its slot points to
    std::optional<RecordPlace> place;
    std::vector<Value> values;
};

// Data pages whose owner is no readable definition: the owner page and the rows lost there.
struct OrphanRows {
    std::uint32_t owner = 0;
    TableAccount account; // lost, lostPages, damagedPages and definitionError only
};

class Salvage {
public:
    // Opens the file for a salvage read and finds its tables. Raises Error only when the file
    // cannot be read at all: not a database, an unknown version, a password not given or wrong,
    // encryption, a damaged header; a damaged catalog is no reason.
    explicit Salvage(const std::filesystem::path& path, std::string_view password = {});

    Database& database() { return *database_; }
    const std::shared_ptr<Database>& shared() const { return database_; }

    // The tables: those of the catalog that could be read, in catalog order (system and linked
    // tables included), then the recovered ones, ascending by definition page.
    const std::vector<CatalogEntry>& tables() const { return database_->tables(); }
    // Whether an entry of tables() was recovered (found by its definition page alone).
    bool recovered(const CatalogEntry& entry) const;

    // Whether the file ends within a page (cut short): that page is lost.
    bool cutShort() const { return database_->file_->fileSize() % database_->format().pageSize != 0; }

    // Why the normal open fails: the catalog cannot be read; nothing when it opens.
    const std::optional<Error>& catalogError() const { return database_->catalogError_; }
    // What the salvage of the catalog's own records found.
    const TableAccount& catalog() const { return catalog_; }

    // Reads the records of a table of tables(), handing each on to `take` as it is read (the
    // values are the taker's), and gives the table's account. Never raises for damage: what
    // cannot be read is in the account. Of tables that name the same definition page only the
    // first one read has records; the others' accounts say so.
    TableAccount read(const CatalogEntry& entry, const std::function<void(SalvagedRecord&)>& take);

    // The rows on data pages whose owner is no definition that could be read and that no table
    // of tables() names, ascending by owner.
    std::vector<OrphanRows> orphans();

private:
    struct Owned {
        std::uint32_t owner;
        std::uint32_t page;
        auto operator<=>(const Owned&) const = default;
    };

    void indexPages();
    void readCatalog();
    void recoverTables();
    // The pages that the index gives `owner`, ascending; `all` keeps those the global map lists as free.
    std::vector<std::uint32_t> ownedBy(std::uint32_t owner, bool all) const;
    bool isFree(std::uint32_t page) const;
    // Reads the records of a table whose definition was read into its account (see read()).
    void walk(const TableInfo& table, TableAccount& account, const std::function<void(SalvagedRecord&)>& take);
    // The records of page `number`; `listed` when the page is the map's entry `index`.
    void readPage(const TableInfo& table, std::uint32_t number, TableAccount& account, bool listed,
                  std::uint32_t index, const std::function<void(SalvagedRecord&)>& take);
    // Counts the rows of page `number` as lost (its table's definition is gone).
    void loseRows(std::uint32_t number, TableAccount& account);

    std::shared_ptr<Database> database_;
    std::vector<Owned> owned_;              // data pages by owner, sorted
    std::vector<std::uint32_t> free_;       // pages the global map lists as free, ascending
    std::vector<std::uint32_t> definitions_; // first pages of table definitions, ascending
    std::vector<std::uint32_t> recovered_;  // definition pages of the recovered tables, ascending
    std::unordered_map<std::int32_t, const CatalogEntry*> walked_; // the table read for each definition page
    std::uint64_t mapPagesLeft_ = 0;        // what all usage maps may still list
    TableAccount catalog_;
};

} // namespace kova::jet
