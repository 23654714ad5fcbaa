/*
 * Builds the catalog by filling one reused row of values and handing it to a TableWriter once per
 * object. The containers, the database object and the catalog's own entry go first, then the
 * generated tables, then the links, and last the rows that arrive already encoded. Since the row
 * keeps its contents between calls, a value set for one kind of object has to be cleared before
 * the next kind. Page 2 must already be allocated when this runs, and the definition pages of the
 * tables must be known, because they serve as ids.
 */
#include "catalog_writer.h"

#include "jet4.h"
#include "table_writer.h"
#include "text_encoding.h"

namespace kova::generator {
namespace {

// MSysObjects' columns in column-number order, with the types, flags and lengths that Access
// gives them (flag 0x10 is set on all of them, 0x20 on Owner).
std::vector<ColumnLayout> catalogColumns()
{
    // Differs from `variable` in bit 0x01 alone. Owner's 0x32 is `variable` (0x12) plus 0x20.
    constexpr std::uint8_t fixed = 0x13;
    constexpr std::uint8_t variable = 0x12;
    std::vector<ColumnLayout> columns = {
        {"Id", jet4::kLong, fixed, 0, 4},
        {"ParentId", jet4::kLong, fixed, 0, 4},
        {"Name", jet4::kText, variable, 0, 510},
        {"Type", jet4::kInteger, fixed, 0, 2},
        {"DateCreate", jet4::kDateTime, fixed, 0, 8},
        {"DateUpdate", jet4::kDateTime, fixed, 0, 8},
        {"Owner", jet4::kBinary, 0x32, 0, 510},
        {"Flags", jet4::kLong, fixed, 0, 4},
        {"Database", jet4::kMemo, variable, 0, 0},
        {"Connect", jet4::kMemo, variable, 0, 0},
        {"ForeignName", jet4::kText, variable, 0, 510},
        {"RmtInfoShort", jet4::kBinary, variable, 0, 510},
        {"RmtInfoLong", jet4::kOle, variable, 0, 0},
        {"Lv", jet4::kOle, variable, 0, 0},
        {"LvProp", jet4::kOle, variable, 0, 0},
        {"LvModule", jet4::kOle, variable, 0, 0},
        {"LvExtra", jet4::kOle, variable, 0, 0},
    };
    // Must run on the full list before a TableWriter gets it, as writeTable also does for
    // generated tables.
    placeColumns(columns);
    return columns;
}

// Indexes into the list of catalogColumns(), so moving a column there means renumbering here.
// Columns that are not filled have no name, which explains the gaps: Owner is 6, Connect is 9, and
// LvProp, the fifteenth entry, is kProperties = 14.
enum CatalogColumn : std::size_t {
    kId = 0, kParentId = 1, kName = 2, kType = 3, kDateCreate = 4, kDateUpdate = 5, kFlags = 7, kDatabase = 8,
    kForeignName = 10, kProperties = 14, kColumnCount = 17
};

enum ObjectType : std::int16_t { kTable = 1, kDatabaseObject = 2, kContainer = 3, kLinkedTable = 6 };

constexpr std::uint32_t kTopContainer = 0x0F000000;
constexpr std::uint32_t kTablesContainer = 0x0F000001;
constexpr std::uint32_t kDatabasesContainer = 0x0F000002;
constexpr std::uint32_t kRelationshipsContainer = 0x0F000003;
constexpr std::uint32_t kDatabaseObjectId = 0x10000000;
constexpr std::uint32_t kSystemFlags = 0x80000000;
constexpr std::uint32_t kLinkFlags = 0x00200000;
// Same bits as kSystemFlags, but counted up as an id: the first link gets 0x80000000, the second
// 0x80000001.
constexpr std::uint32_t kFirstObjectId = 0x80000000; // ids of objects without a definition page

} // namespace

void writeCatalog(PageWriter& file, DataPageWriter& maps, const std::vector<CatalogTable>& tables,
                  const std::vector<LinkDescription>& links, double created,
                  const std::vector<std::vector<std::uint8_t>>& encoded)
{
    TableWriter catalog(file, catalogColumns(), kCatalogPage, true);
    std::vector<Value> row(kColumnCount);
    const auto add = [&](std::uint32_t id, std::uint32_t parent, const std::string& name, ObjectType type, std::uint32_t flags) {
        row[kId].integer = id;
        row[kParentId].integer = parent;
        row[kName].text = fromUtf8(name);
        row[kType].integer = type;
        row[kDateCreate].real = created;
        row[kDateUpdate].real = created;
        row[kFlags].integer = flags;
        // Marks just the columns set above as present. The null state of the others is left to the
        // caller, which is how properties and link fields get into a row.
        for (const std::size_t column : {kId, kParentId, kName, kType, kDateCreate, kDateUpdate, kFlags})
            row[column].null = false;
        catalog.addRow(row);
    };
    add(kTablesContainer, kTopContainer, "Tables", kContainer, kSystemFlags);
    add(kDatabasesContainer, kTopContainer, "Databases", kContainer, kSystemFlags);
    add(kRelationshipsContainer, kTopContainer, "Relationships", kContainer, kSystemFlags);
    add(kDatabaseObjectId, kDatabasesContainer, "MSysDb", kDatabaseObject, kSystemFlags);
    add(kCatalogPage, kTablesContainer, "MSysObjects", kTable, kSystemFlags);
    for (const CatalogTable& table : tables) {
        row[kProperties].bytes = table.properties;
        // Set for every table, so that a table without properties does not inherit the blob of the
        // one before it.
        row[kProperties].null = table.properties.empty();
        add(table.definitionPage, kTablesContainer, table.name, kTable, table.flags);
    }
    // The last table's blob is still in the row and would otherwise be stored with each link.
    row[kProperties].null = true;
    std::uint32_t id = kFirstObjectId;
    for (const LinkDescription& link : links) {
        row[kDatabase].text = fromUtf8(link.database);
        row[kForeignName].text = fromUtf8(link.foreignName);
        // These two stay set from here on, so tables have to be written before links.
        row[kDatabase].null = row[kForeignName].null = false;
        add(id++, kTablesContainer, link.name, kLinkedTable, kLinkFlags);
    }
    // This `row` hides the outer one: it holds finished bytes and bypasses the value conversion of
    // addRow().
    for (const std::vector<std::uint8_t>& row : encoded)
        catalog.addEncoded(row);
    catalog.finish(maps);
}

} // namespace kova::generator
