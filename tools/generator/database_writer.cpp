// writeDatabase(): the order in which a database's pages come to be.
//
//   pages 0, 1, 2     header, global usage map, catalog definition: numbered first, written last
//   per table         its definition page(s), then its data and LVAL pages as the rows are made,
//                     then the bitmap pages of its usage maps if it needs reference maps
//   at the end        the catalog's data pages, and pages of usage-map rows wherever one fills

#include "generator.h"

#include "catalog_writer.h"
#include "header_writer.h"
#include "jet4.h"
#include "page_writer.h"
#include "table_writer.h"
#include "text_encoding.h"
#include "value_source.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>

namespace kova::generator {
namespace {

constexpr std::size_t kMaxNameLength = 64;
// Limit for one table, checked before any page is written.
constexpr std::size_t kMaxColumns = 255;

// Turns a described column into its stored type, flags and length in bytes. The offset stays 0
// here and is not final: writeTable() passes the whole list to placeColumns() afterwards. Text
// length is given in characters and doubled for two-byte units, so a 40-character column gets 80.
// Memo and Ole columns get length 0.
ColumnLayout columnLayout(const ColumnDescription& column)
{
    using namespace jet4;
    switch (column.kind) {
    case ColumnKind::YesNo:
        return {column.name, kBoolean, kFixedColumn, 0, 1};
    case ColumnKind::Byte:
        return {column.name, kByte, kFixedColumn, 0, 1};
    case ColumnKind::Integer:
        return {column.name, kInteger, kFixedColumn, 0, 2};
    case ColumnKind::Long:
        return {column.name, kLong, kFixedColumn, 0, 4};
    case ColumnKind::Currency:
        return {column.name, kCurrency, kFixedColumn, 0, 8};
    case ColumnKind::Single:
        return {column.name, kSingle, kFixedColumn, 0, 4};
    case ColumnKind::Double:
        return {column.name, kDouble, kFixedColumn, 0, 8};
    case ColumnKind::DateTime:
        return {column.name, kDateTime, kFixedColumn, 0, 8};
    case ColumnKind::Text:
        return {column.name, kText, kVariableColumn, kCompressedText, static_cast<std::uint16_t>(2 * column.textLength)};
    case ColumnKind::Memo:
        return {column.name, kMemo, kVariableColumn, 0, 0};
    case ColumnKind::Ole:
        return {column.name, kOle, kVariableColumn, 0, 0};
    case ColumnKind::Guid:
        return {column.name, kGuid, kFixedColumn, 0, 16};
    }
    throw std::logic_error("unknown column kind");
}

// Key for comparing names without regard to case. It folds A to Z alone, so "Orders" and "ORDERS"
// collide while "É" and "é" stay different.
std::u16string folded(const std::string& name)
{
    std::u16string text = fromUtf8(name);
    std::transform(text.begin(), text.end(), text.begin(), [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    });
    return text;
}

void checkName(const std::string& name, const std::string& what)
{
    // Measured in UTF-16 units, not in bytes of UTF-8: "Café" counts as 4, although it takes 5
    // bytes.
    const std::size_t length = fromUtf8(name).size();
    if (length == 0 || length > kMaxNameLength)
        throw std::runtime_error(what + " \"" + name + "\": a name has 1 to 64 characters");
}

// Adds the table's name to `tableNames` as it checks it, so each table must pass through here
// once. The links are checked against the same set later, which keeps a link from sharing a
// table's name.
void checkTable(const TableDescription& table, std::set<std::u16string>& tableNames)
{
    checkName(table.name, "table");
    // The catalog lists itself as MSysObjects, so that name counts as taken from the start.
    if (!tableNames.insert(folded(table.name)).second || folded(table.name) == u"msysobjects")
        throw std::runtime_error("table \"" + table.name + "\" is named twice");
    if (table.columns.empty() || table.columns.size() > kMaxColumns)
        throw std::runtime_error("table \"" + table.name + "\": a table has 1 to 255 columns");
    // A fresh set for each table: two tables may both have a column "CustomerID".
    std::set<std::u16string> columnNames;
    for (const ColumnDescription& column : table.columns) {
        checkName(column.name, "column");
        if (!columnNames.insert(folded(column.name)).second)
            throw std::runtime_error("table \"" + table.name + "\": column \"" + column.name + "\" is named twice");
    }
}

// Now as days since 1899-12-30 (UTC).
double now()
{
    using namespace std::chrono;
    const duration<double, std::ratio<86400>> days = system_clock::now().time_since_epoch();
    // 25569 is the number of days from 1899-12-30 to 1970-01-01, where the system clock starts.
    // For 2015-01-01 the clock gives 16436 days, and the sum is 42005.
    return days.count() + 25569.0;
}

// Writes one table completely and returns its definition page, which becomes the table's Id in the
// catalog. The steps depend on each other: the columns are placed, then the definition pages are
// counted and reserved, and after that the list is moved into the writer and can't be used here
// any more.
std::uint32_t writeTable(PageWriter& file, DataPageWriter& maps, const TableDescription& table)
{
    const ValueSource values(table);
    std::vector<ColumnLayout> columns;
    for (const ColumnDescription& column : table.columns)
        columns.push_back(columnLayout(column));
    placeColumns(columns);
    const std::uint32_t definitionPage = file.allocate(definitionPageCount(columns));
    TableWriter writer(file, std::move(columns), definitionPage, false);
    // Checked on the largest possible record before any row is made, so the outcome does not
    // depend on which values are generated.
    if (writer.rows().largestRow() > jet4::kMaxRowSize)
        throw std::runtime_error("table \"" + table.name + "\": its records could grow larger than a page");

    std::vector<Value> row;
    // `written` numbers all rows, `live` those that are not deleted, and `live` alone ends the
    // loop. Deleted rows therefore come on top of the requested count: with rows = 200 and 10
    // deleted ones on the way, 210 are written. With rows = 0 nothing is written, not even a
    // deleted row.
    for (std::uint64_t written = 0, live = 0; live < table.rows; ++written) {
        if (values.deleted(written)) {
            values.deletedValues(written, row);
            writer.addRow(row, true);
        } else {
            // Passes the number of the live row, so deleted rows leave no gaps in that numbering.
            values.liveValues(live++, row);
            writer.addRow(row);
        }
    }
    writer.finish(maps);
    return definitionPage;
}

} // namespace

void writeDatabase(const DatabaseDescription& database, const std::filesystem::path& file)
{
    // All names are checked before the PageWriter is created, so a bad description fails before
    // any page is made.
    std::set<std::u16string> tableNames;
    for (const TableDescription& table : database.tables)
        checkTable(table, tableNames);
    for (const LinkDescription& link : database.links) {
        checkName(link.name, "link");
        if (!tableNames.insert(folded(link.name)).second || folded(link.name) == u"msysobjects")
            throw std::runtime_error("table \"" + link.name + "\" is named twice");
    }

    PageWriter pages(file);
    pages.allocate(3); // header, global usage map, catalog definition
    // One writer collects the usage-map rows of all tables and of the catalog. It must stay open
    // until writeCatalog() has added its own.
    DataPageWriter maps(pages, 0);
    std::vector<CatalogTable> catalog;
    for (const TableDescription& table : database.tables)
        catalog.push_back({table.name, writeTable(pages, maps, table), table.flags});
    // Taken once, so that the catalog's dates and the header carry the same moment.
    const double created = now();
    writeCatalog(pages, maps, catalog, database.links, created);
    maps.finish();
    // Comes after maps.finish(), when the pages of the tables, the catalog and the usage-map rows
    // have all been allocated.
    writeGlobalMap(pages);
    writeHeader(pages, created);
    // Reached only if everything above succeeded; an exception leaves the function without a
    // commit.
    pages.commit();
}

} // namespace kova::generator
