#pragma once
// The catalog: the rows of MSysObjects (whose definition is always on page 2) that describe
// tables and saved queries. Its columns are found by name, not by position.
//
//   Type 1  local table; Id = its definition page
//   Type 4  table linked through ODBC; has a local definition at Id, its rows are elsewhere
//   Type 5  saved query; Id = the ObjectId of its rows in MSysQueries
//   Type 6  table linked to another Access file (Database = file, ForeignName = table there)

#include "platform/jet/table_cursor.h"
#include "platform/jet/table_def.h"
#include "platform/jet/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kova::jet {

enum class ObjectType : std::int16_t { LocalTable = 1, OdbcTable = 4, LinkedTable = 6 };

// Where a linked table's records are (types 4 and 6).
struct LinkSource {
    std::string database;    // the source file
    std::string foreignName; // the table's name there
    std::string connect;     // the connect string
};

// A catalog may hold as many entries as its pages hold rows of a few bytes (a Jet 3 page holds
// 254 rows of 6 bytes), so an entry stays small, 56 bytes: what only linked tables have is kept
// apart, and the place of its record is kept as two numbers beside its type rather than as a
// RecordPlace, whose padding would take 8 bytes more.
struct CatalogEntry {
    std::string name;
    std::unique_ptr<const LinkSource> link; // linked tables only
    std::int32_t id = 0;
    std::uint32_t flags = 0;
    std::uint32_t placePage = 0;    // RecordPlace::pageIndex of the entry's record in MSysObjects
    std::uint16_t placeInPage = 0;  // RecordPlace::inPage
    ObjectType type = ObjectType::LocalTable;

    // Where the entry's record lies in MSysObjects, to read its properties later.
    RecordPlace place() const { return {placePage, placeInPage}; }
    void setPlace(RecordPlace place)
    {
        placePage = place.pageIndex;
        placeInPage = place.inPage;
    }
};

// A saved query: what the catalog says of it. Its design is in MSysQueries (saved_queries.h).
struct QueryEntry {
    std::string name;
    std::int32_t id = 0;
    std::uint32_t flags = 0;
};

// The entries of the catalog, in stored order: tables apart from saved queries, so that what
// lists tables never meets a query.
struct Catalog {
    std::vector<CatalogEntry> tables;
    std::vector<QueryEntry> queries;
};

inline constexpr std::uint32_t kCatalogPage = 2;

// The place of an entry whose catalog record no cursor reaches (a salvage found the record
// another way, or the table by its definition alone): what needs the record, the table's
// properties, fails as damaged.
inline constexpr RecordPlace kNoCatalogRecord{UINT32_MAX, 0};

// Every table and query entry: the records of `catalog` (the definition on page 2) through
// `cursor`, their values read within the context's budgets.
Catalog readCatalog(const ValueContext& context, const TableDef& catalog, TableCursor& cursor);

// The table entry (types 1, 4 and 6) that a catalog record describes, from its values in the
// order of the catalog's columns (`catalog`); nothing for a record of another kind. For a salvage
// read, which reads the catalog's records on its own; the entry's place is left to the caller.
std::optional<CatalogEntry> tableEntryOf(const TableDef& catalog, const std::vector<Value>& values);

// The property blob (LvProp) of the catalog record at `place`, read through a cursor on the
// catalog's pages: one row, wherever it lies. Empty when it has none.
std::vector<std::uint8_t> readCatalogProperties(const ValueContext& context, const TableDef& catalog,
                                                TableCursor& cursor, RecordPlace place);

} // namespace kova::jet
