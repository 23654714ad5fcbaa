/*
 * Turns rows of the catalog table into entries for tables, links and queries. Columns are looked
 * up by name in the table definition, and their values pass through two lenient converters that
 * give an empty text or 0 for a value of another type. One function walks the whole table with a
 * cursor; another builds a single table entry from values already decoded, and both must accept
 * the same type codes and fill the fields alike. Property blobs are left out of the walk and read
 * on request, by a record's place.
 */
#include "platform/jet/catalog.h"

#include "platform/jet/row.h"

namespace kova::jet {
namespace {

// The match is case-sensitive. The result points into `def.columns`, so it is valid only while
// `def` lives and its columns stay unchanged.
const Column* findColumn(const TableDef& def, const char* name)
{
    for (const Column& c : def.columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

const Column& requireColumn(const TableDef& def, const char* name)
{
    const Column* c = findColumn(def, name);
    if (!c)
        damaged(kCatalogPage, std::string("the catalog has no column ") + name);
    return *c;
}

// Null and any other non-text value give an empty string, so callers cannot tell them from an
// empty text.
std::string textOf(const Value& v)
{
    const std::string* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}

// Any type but these three gives 0, which is no accepted kind, so a record whose Type is Null is
// skipped.
std::int64_t numberOf(const Value& v)
{
    if (auto p = std::get_if<std::int16_t>(&v))
        return *p;
    if (auto p = std::get_if<std::int32_t>(&v))
        return *p;
    if (auto p = std::get_if<std::uint8_t>(&v))
        return *p;
    return 0;
}

} // namespace

Catalog readCatalog(const ValueContext& context, const TableDef& def, TableCursor& cursor)
{
    // These four are required before any row is read, so a catalog lacking one is refused even
    // when it is empty; the three link columns below may be absent.
    const Column& id = requireColumn(def, "Id");
    const Column& name = requireColumn(def, "Name");
    const Column& type = requireColumn(def, "Type");
    const Column& flags = requireColumn(def, "Flags");
    const Column* database = findColumn(def, "Database");
    const Column* foreign = findColumn(def, "ForeignName");
    const Column* connect = findColumn(def, "Connect");

    // Reserved at once for every record, tables or not: a vector grown by doubling would hold up to
    // three times the entries while it grows.
    // Queries are usually few: their list grows as they come, and gives back what it has spare.
    Catalog catalog;
    std::vector<CatalogEntry>& entries = catalog.tables;
    entries.reserve(cursor.count());
    for (std::uint64_t i = 0; cursor.seek(i); ++i) {
        RowData data = cursor.row();
        Row row(data.bytes, context.format, def);
        // Type is decoded first, so a record of another kind costs one value only.
        const auto kind = numberOf(readValue(context, row, type, 0));
        if (kind == 5) {
            QueryEntry q;
            q.name = textOf(readValue(context, row, name, 0));
            q.id = static_cast<std::int32_t>(numberOf(readValue(context, row, id, 0)));
            // The cast keeps the bits of a negative number: a stored 32-bit -2147483646 becomes
            // 0x80000002.
            q.flags = static_cast<std::uint32_t>(numberOf(readValue(context, row, flags, 0)));
            catalog.queries.push_back(std::move(q));
            continue;
        }
        if (kind != 1 && kind != 4 && kind != 6)
            continue;
        CatalogEntry e;
        e.type = static_cast<ObjectType>(kind);
        e.name = textOf(readValue(context, row, name, 0));
        e.id = static_cast<std::int32_t>(numberOf(readValue(context, row, id, 0)));
        e.flags = static_cast<std::uint32_t>(numberOf(readValue(context, row, flags, 0)));
        if (e.type == ObjectType::LinkedTable || e.type == ObjectType::OdbcTable) {
            auto link = std::make_unique<LinkSource>();
            if (database)
                link->database = textOf(readValue(context, row, *database, 0));
            if (foreign)
                link->foreignName = textOf(readValue(context, row, *foreign, 0));
            if (connect)
                link->connect = textOf(readValue(context, row, *connect, 0));
            e.link = std::move(link);
        }
        // Lets readCatalogProperties return to this record without another walk.
        e.setPlace(cursor.place());
        entries.push_back(std::move(e));
    }
    catalog.queries.shrink_to_fit();
    return catalog;
}

// `values` must be in the order of `def.columns`. Queries (kind 5) give nothing here, and the
// entry's place is not set.
std::optional<CatalogEntry> tableEntryOf(const TableDef& def, const std::vector<Value>& values)
{
    // The value of the column named `name`, Null when the catalog has no such column.
    const auto valueOf = [&](const char* name) -> Value {
        // Bounded by both sizes, so a column beyond the end of `values` reads as Null.
        for (std::size_t i = 0; i < def.columns.size() && i < values.size(); ++i)
            if (def.columns[i].name == name)
                return values[i];
        return std::monostate{};
    };
    const auto kind = numberOf(valueOf("Type"));
    if (kind != 1 && kind != 4 && kind != 6)
        return std::nullopt;
    CatalogEntry e;
    e.type = static_cast<ObjectType>(kind);
    e.name = textOf(valueOf("Name"));
    e.id = static_cast<std::int32_t>(numberOf(valueOf("Id")));
    e.flags = static_cast<std::uint32_t>(numberOf(valueOf("Flags")));
    if (e.type != ObjectType::LocalTable)
        e.link = std::make_unique<const LinkSource>(
            LinkSource{textOf(valueOf("Database")), textOf(valueOf("ForeignName")), textOf(valueOf("Connect"))});
    return e;
}

std::vector<std::uint8_t> readCatalogProperties(const ValueContext& context, const TableDef& def,
                                                TableCursor& cursor, RecordPlace place)
{
    // A missing column and a value that is not binary both give an empty result.
    const Column* props = findColumn(def, "LvProp");
    if (!props)
        return {};
    RowData data = cursor.row(place);
    Row row(data.bytes, context.format, def);
    Value v = readValue(context, row, *props, 0);
    if (auto b = std::get_if<Binary>(&v))
        return std::move(b->bytes);
    return {};
}

} // namespace kova::jet
