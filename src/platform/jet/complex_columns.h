#pragma once
// The content of complex columns (type 0x12): attachments, multi-value fields and the version
// history of append-only memos. A complex column's row holds a key; MSysComplexColumns maps the
// column's complex id to two tables, by their catalog Ids:
//  - a type table (MSysComplexType_Attachment, MSysComplexType_Text, ..., MSysComplexTypeVH_...)
//    whose columns say what each item holds, and so the column's kind;
//  - a flat table (f_<hex>_<column>) with those columns, an autonumber and a Long column that
//    holds the key of the record each row belongs to.
//
// A flat table's keys are read once per open database, into an index from key to the places of
// its rows; a record's content then costs its own rows only, read by their places, and reading
// every record costs the flat table's rows once, not records × rows. What an index holds is
// bounded: the rows read for the keys of all flat tables take at most kIndexedFactor times the
// file's size, and the rows a record reaches through an index are taken from the read's budget
// and from the open database's budget for what records reach through pointers (as rows moved to
// another page): records that all name the same rows are refused once that is spent, and one
// record's content holds at most one item for each row of the file.

#include "platform/jet/byte_budget.h"
#include "platform/jet/catalog.h"
#include "platform/jet/error.h"
#include "platform/jet/table_def.h"
#include "platform/jet/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kova::jet {

class Database;

class ComplexColumns {
public:
    static constexpr std::uint64_t kIndexedFactor = 4;
    // What one read may inflate of attached files, as a multiple of the file's size.
    static constexpr std::uint64_t kInflatedFactor = 64;

    explicit ComplexColumns(std::uint64_t fileSize);

    // The name of the type table of complex id `complexId`; empty when MSysComplexColumns (read
    // once, within the context's budgets) names none or cannot be read: then the column's
    // content fails with the reason, not the table.
    std::string typeTable(Database& db, const ValueContext& context, std::uint32_t complexId);

    // The content of complex column `column` for the record whose key is `key`: Attachments,
    // MultiValue or VersionHistory. Attached files are inflated within `inflated`. Raises Error
    // when the column's tables are missing or damaged, a page that the flat table's map lists
    // and that is no data page of it included (again on each read, without reading them again).
    Value content(Database& db, const ValueContext& context, ByteBudget& inflated, const Column& column,
                  std::int32_t key);

private:
    struct Tables {
        std::int32_t typeTable = 0;
        std::int32_t flatTable = 0;
    };
    struct FlatTable;

    void readComplexColumns(Database& db, const ValueContext& context);
    void readEntries(Database& db, const ValueContext& context);
    const CatalogEntry* entry(Database& db, std::int32_t id);
    std::shared_ptr<FlatTable> flatTable(Database& db, const ValueContext& context, std::uint32_t complexId);
    std::shared_ptr<FlatTable> openFlatTable(Database& db, const ValueContext& context, const Tables& tables);

    bool read_ = false;
    std::optional<Error> columnsFailed_; // MSysComplexColumns cannot be read
    std::map<std::uint32_t, Tables> columns_;            // by complex id
    std::map<std::int32_t, const CatalogEntry*> byId_;    // the catalog's tables by Id
    std::map<std::uint32_t, std::shared_ptr<FlatTable>> flat_; // by complex id
    std::map<std::uint32_t, Error> failed_;                    // by complex id
    ByteBudget indexed_;
};

} // namespace kova::jet
