#pragma once
// An open database file: its header, its catalog of tables, and the tables' definitions, read
// on demand. Read-only: the file is opened for reading and no byte of it is ever changed.
// Not thread-safe: one thread uses a Database at a time.
//
// What an open database reads stays linear in the file's size whatever the file says (the size
// of what it holds, for a sparse file: its holes hold no pages, see PageFile::heldPages):
//  - the catalog is walked once, at open; each entry keeps the place of its row, so that the
//    properties of a table with calculated columns cost that one row, however many tables;
//  - each definition page is read once, whether its definition reads or fails (a failure is
//    kept and raised again), and all definitions read at most twice the file's pages together;
//  - what records reach through pointers (long values, rows moved to another page) takes at
//    most kPointedFactor times the file's size (plus kPointedSlack) over all reads together. In
//    a sound file each long value and moved row belongs to one record, so reading every record
//    takes at most the file's size of it: every record can be read that many times over before
//    any is refused. Records that all point to the same bytes are refused once it is spent.
//  - the flat table of a complex column is indexed by its keys once, and a record's content
//    reads only its own rows, as rows reached through pointers (ComplexColumns).

#include "platform/jet/catalog.h"
#include "platform/jet/complex_columns.h"
#include "platform/jet/header.h"
#include "platform/jet/index_def.h"
#include "platform/jet/page_file.h"
#include "platform/jet/row.h"
#include "platform/jet/table_cursor.h"
#include "platform/jet/table_def.h"
#include "platform/jet/value.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kova::jet {

// A table's definition with what its columns need beyond it.
struct TableInfo {
    TableDef def;
    std::vector<std::uint8_t> resultTypes;  // per column: a calculated column's result type, else 0
    std::vector<std::string> complexTypes;  // per column: a complex column's type table, else ""
};

class Database {
public:
    // Records that all share one memo then cost under 1 s of CPU per MB of the file to read
    // (bench/crafted), while every record of a sound file can be read 16 times over, small
    // files more often by the slack.
    static constexpr std::uint64_t kPointedFactor = 16;
    static constexpr std::uint64_t kPointedSlack = std::uint64_t{256} << 10;

    // Opens and checks the file and reads its catalog; raises Error with the reason when the
    // file cannot be read. `password` opens a protected file (empty: none given); it is checked
    // before any page past the header is read, and not kept. Messages name the file `shownAs`
    // (the path as a person gave it), or its path when empty.
    explicit Database(const std::filesystem::path& path, std::string_view password = {}, std::string_view shownAs = {});
    // The same for the file open for reading on `fd`, which it takes over (PageFile); `path` names
    // the file.
    Database(int fd, const std::filesystem::path& path, std::string_view password = {});

    const std::filesystem::path& path() const { return file_->path(); }
    // The pages read from the file so far (PageFile::pagesRead).
    std::uint64_t pagesRead() const { return file_->pagesRead(); }
    Version version() const { return header_.version; }
    const Format& format() const { return formatOf(header_.version); }
    std::uint16_t codePage() const { return header_.codePage; }

    // Local and linked tables, system tables included, in catalog order.
    const std::vector<CatalogEntry>& tables() const { return tables_; }
    // The saved queries' entries, in catalog order.
    const std::vector<QueryEntry>& queries() const { return queries_; }

    // The definition of a local or ODBC-linked table (not of a table linked to another file).
    // Raises the same error again for a definition page that failed before.
    std::shared_ptr<const TableInfo> table(const CatalogEntry& entry);

    // The index definitions of a table read by table(): its definition pages are read again the
    // first time (indexes are not read with every table), and what comes of it is kept. Raises
    // Damaged, each time, for a damaged index section, which leaves the table's records readable.
    std::shared_ptr<const IndexDefs> indexes(const TableInfo& table);

    // The property blob (MSysObjects.LvProp) of a catalog entry, as stored; empty when it has
    // none. Raises Damaged when the catalog record or its long value cannot be read.
    std::vector<std::uint8_t> properties(const CatalogEntry& entry);

    // The table whose definition starts at `page` (its catalog Id), or null. The first call
    // sorts the catalog's Ids, kept for the later ones.
    const CatalogEntry* tableAt(std::int32_t page);

    // MSysComplexColumns, which maps complex columns to their tables: the entry of that name, or
    // in a salvage whose catalog was lost the recovered table that has its columns; null when
    // there is none.
    const CatalogEntry* complexColumnsTable();

    // A cursor on the table's records. The table's pages and their record counts are kept for
    // the life of the database, so a table opened again moves without counting again.
    TableCursor cursor(const TableInfo& table);

    // The value of column `index` of a record read through a cursor; a complex column's value is
    // its content (see ComplexColumns). Raises Damaged when the record's values take more than
    // the file's size, or records have reached the same bytes through pointers too many times
    // over; and an Error that names the column when a complex column's content cannot be read.
    Value value(const TableInfo& table, const RowData& row, std::size_t index);
    std::vector<Value> values(const TableInfo& table, const RowData& row);

    // Gives the budget for what records reach through pointers back whole. For a person's
    // request for one record, whose reads are bounded on their own: looking at the same large
    // memo again and again over a long session must not spend what guards whole reads.
    void renewPointedBudget() { pointed_.renew(); }

private:
    // A salvage read (salvage.h) opens the file with `salvage` set: a catalog that cannot be read
    // then leaves no tables and its error in catalogError_, where it would refuse the file.
    friend class Salvage;
    Database(std::shared_ptr<PageFile> file, std::string_view password, bool salvage = false);

    std::shared_ptr<const TableInfo> readTable(const CatalogEntry& entry);
    Row rowOf(const TableInfo& table, const RowData& data);
    TableCursor cursorOn(const TableDef& def);
    // A context for one read, with a fresh budget of the file's size for it, and, once it
    // meets a complex column, one for the attached files it may inflate.
    struct Read {
        explicit Read(Database& db);
        ByteBudget budget;
        ValueContext context;
        std::optional<ByteBudget> inflated;
    };
    Value readColumn(Read& read, const TableInfo& table, const Row& row, std::size_t index);

    std::shared_ptr<PageFile> file_;
    std::shared_ptr<PageWalk> walk_; // counts tables, on helper threads kept while the file is open
    Header header_;
    ByteBudget pointed_;                // for what records reach through pointers, over all reads
    std::uint64_t definitionPagesLeft_; // for all definitions read, those that failed included
    TableDef catalog_;                  // its page is 0 when a salvage read could not read it
    std::optional<Error> catalogError_; // why the catalog cannot be read (salvage only)
    std::vector<CatalogEntry> tables_;
    std::vector<QueryEntry> queries_;
    std::vector<std::pair<std::int32_t, std::size_t>> byId_; // (Id, place in tables_), sorted; built by tableAt
    bool byIdSorted_ = false;
    std::map<std::int32_t, std::shared_ptr<const TableInfo>> cache_;
    std::map<std::int32_t, Error> failed_; // definitions that failed, by their first page
    std::map<std::uint32_t, std::shared_ptr<const IndexDefs>> indexes_; // by definition page
    std::map<std::uint32_t, Error> failedIndexes_;
    std::map<std::uint32_t, std::shared_ptr<TablePages>> pages_; // by definition page
    std::uint64_t cachedPages_ = 0;                              // entries in pages_
    std::uint64_t definitionPages_ = 0; // pages of the definitions in cache_
    ComplexColumns complex_;
    std::int32_t complexColumnsId_ = 0; // MSysComplexColumns found by its columns (salvage only)
};

} // namespace kova::jet
