/*
 * Builds a table's design in three passes: fields, then properties, then indexes. The fields must
 * come first, because property blocks are matched to them by name and some of their members are
 * settled only from those properties. The property and index passes each turn a jet::Error into an
 * error text of their own in the design, so damage in one leaves the results of the others in
 * place. Foreign-key indexes also lead to the other table's catalog entry and index definitions.
 */
#include "platform/dao/design_reader.h"

#include "platform/dao/field_type.h"
#include "platform/jet/properties.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>

namespace kova::dao {
namespace {

// Bits of a column's flags. Each is honoured only together with its column type in readFields:
// 0x04 on a Long, 0x40 on a GUID, 0x80 on a Memo.
constexpr std::uint8_t kLongAutoNumber = 0x04;
constexpr std::uint8_t kGuidAutoNumber = 0x40;
constexpr std::uint8_t kHyperlink = 0x80;
// A calculated column's descriptor length counts the 23 bytes that frame its stored result.
constexpr int kCalculatedFrame = 23;

std::string lowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Field.Size: Text in characters, Binary in bytes, fixed-size types their bytes, the rest 0.
int fieldSize(const jet::Column& column, int type, bool jet3)
{
    switch (type) {
    case kText: {
        int bytes = column.length;
        // The frame is taken off before bytes become characters: a calculated column of length 533
        // holds 510 bytes, which is 255 characters at two bytes each. A length below the frame
        // gives 0, not a negative size.
        if (column.calculated())
            bytes = std::max(0, bytes - kCalculatedFrame);
        // Jet 3 stores one byte for each character, later formats two.
        return jet3 ? bytes : bytes / 2;
    }
    case kBinary: return column.length;
    case kBoolean: case kByte: return 1;
    case kInteger: return 2;
    case kLong: case kSingle: return 4;
    case kCurrency: case kDouble: case kDate: case kBigInt: return 8;
    case kGuid: case kDecimal: return 16;
    case kDateTimeExtended: return 42;
    default: return 0;
    }
}

// A null pointer or a value of another type gives an empty string, so the result of a property
// lookup can be passed in unchecked.
std::string textOf(const jet::Value* value)
{
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string();
}

// A stored number of any integer width, or -1.
std::int64_t numberOf(const jet::Value* value)
{
    if (!value)
        return -1;
    if (auto p = std::get_if<std::uint8_t>(value))
        return *p;
    if (auto p = std::get_if<std::int16_t>(value))
        return *p;
    if (auto p = std::get_if<std::int32_t>(value))
        return *p;
    // A missing value and one of another type look the same to the caller, which therefore
    // compares with the exact number it wants.
    return -1;
}

// Only a stored boolean counts; a number, even 1, reads as false.
bool isTrue(const jet::Value* value)
{
    const auto* b = value ? std::get_if<bool>(value) : nullptr;
    return b && *b;
}

std::vector<FieldDesign> readFields(const jet::TableInfo& table, bool jet3)
{
    std::vector<FieldDesign> fields;
    fields.reserve(table.def.columns.size());
    for (std::size_t i = 0; i < table.def.columns.size(); ++i) {
        // Field i stays column i of the definition, the same position by which fieldType finds the
        // column's result type or complex type.
        const jet::Column& c = table.def.columns[i];
        FieldDesign& f = fields.emplace_back();
        f.name = c.name;
        f.columnNumber = c.number;
        f.type = fieldType(table, i);
        f.size = fieldSize(c, f.type, jet3);
        // Both types are tested: a calculated column can have a Decimal result while its own
        // column type is another, and then precision and scale keep their defaults.
        if (f.type == kDecimal && c.type == jet::kNumeric) {
            f.precision = c.precision;
            f.scale = c.scale;
        }
        if (c.calculated())
            f.resultType = f.type;
        // Increment is provisional here: readProperties changes it to Random when the default
        // value says so.
        if ((c.flags & kLongAutoNumber) && c.type == jet::kLong)
            f.autoNumber = AutoNumber::Increment;
        else if ((c.flags & kGuidAutoNumber) && c.type == jet::kGuid)
            f.autoNumber = AutoNumber::ReplicationId;
        f.hyperlink = c.type == jet::kMemo && (c.flags & kHyperlink);
    }
    return fields;
}

// The property blocks go to the table ("") and to the fields they name; blocks of names no
// field has (left by a deleted column) are passed over.
void readProperties(jet::Database& database, const jet::CatalogEntry& entry, TableDesign& design)
{
    std::vector<jet::PropertyBlock> blocks;
    try {
        const std::vector<std::uint8_t> blob = database.properties(entry);
        blocks = jet::readProperties(jet::Bytes(blob), database.codePage());
    } catch (const jet::Error& e) {
        // Leaving now also skips the members derived from properties: required, richText and
        // expression keep their defaults, and a random AutoNumber stays Increment.
        design.propertiesError = e.what();
        return;
    }
    // The first field of a name wins in both maps, and the exact one is asked first. With fields
    // "Id" and "ID", a block for "ID" goes to the second field, while one for "id" matches only
    // when folded and goes to the first.
    std::unordered_map<std::string, std::size_t> exact, folded;
    for (std::size_t i = 0; i < design.fields.size(); ++i) {
        exact.try_emplace(design.fields[i].name, i);
        folded.try_emplace(lowerCase(design.fields[i].name), i);
    }
    for (jet::PropertyBlock& block : blocks) {
        Properties* to = nullptr;
        if (block.object.empty()) {
            to = &design.properties;
        } else if (auto it = exact.find(block.object); it != exact.end()) {
            to = &design.fields[it->second].properties;
        } else if (auto f = folded.find(lowerCase(block.object)); f != folded.end()) {
            to = &design.fields[f->second].properties;
        }
        if (!to)
            continue;
        // Properties are appended, so several blocks that name the same object add up in stored
        // order.
        for (jet::StoredProperty& p : block.properties)
            to->push_back({std::move(p.name), std::move(p.value)});
    }
    // This waits until all blocks are handed out, since a field's properties may come from more
    // than one of them.
    for (FieldDesign& f : design.fields) {
        f.required = isTrue(findProperty(f.properties, "Required"));
        f.richText = numberOf(findProperty(f.properties, "TextFormat")) == 1;
        f.expression = textOf(findProperty(f.properties, "Expression"));
        // Access keeps a random AutoNumber as an incrementing one whose default draws the number.
        if (f.autoNumber == AutoNumber::Increment
            && lowerCase(textOf(findProperty(f.properties, "DefaultValue"))) == "genuniqueid()")
            f.autoNumber = AutoNumber::Random;
    }
}

// The other table of a foreign-key index, as a design refers to it: its name and its indexes'
// names by number (none when they cannot be read).
struct Related {
    std::string table;
    bool indexesRead = false;
    std::unordered_map<std::uint32_t, std::string> indexes;
};

// Reports failure through `error` and still returns what it learned: nothing when no catalog entry
// has that page, the table's name alone when its indexes cannot be read.
Related relatedTable(jet::Database& database, std::uint32_t page, std::string& error)
{
    Related related;
    const jet::CatalogEntry* entry = database.tableAt(static_cast<std::int32_t>(page));
    if (!entry) {
        error = "no table of the catalog has its definition at page " + std::to_string(page);
        return related;
    }
    related.table = entry->name;
    try {
        for (const jet::LogicalIndex& index : database.indexes(*database.table(*entry))->logical)
            related.indexes.try_emplace(index.number, index.name);
        // Set only after the whole list is read, so callers do not search an incomplete map.
        related.indexesRead = true;
    } catch (const jet::Error& e) {
        error = "the indexes of '" + entry->name + "' cannot be read: " + e.what();
    }
    return related;
}

// Column names by column number.
using ColumnNames = std::unordered_map<std::uint16_t, const std::string*>;

// The name and the primary-key role come from the logical index, the flags and key columns from
// the real index it points to by number. Logical indexes that share a real index therefore get the
// same columns.
IndexDesign indexDesign(const jet::LogicalIndex& logical, const jet::IndexDefs& defs, const ColumnNames& names)
{
    IndexDesign index;
    index.name = logical.name;
    index.primaryKey = logical.type == jet::IndexType::PrimaryKey;
    const jet::RealIndex& real = defs.real.at(logical.realIndex);
    index.unique = real.flags & jet::kIndexUnique;
    index.ignoreNulls = real.flags & jet::kIndexIgnoreNulls;
    index.required = real.flags & jet::kIndexRequired;
    // readIndexDefs checked that every key names a column of the table.
    for (const jet::IndexKey& key : real.keys)
        index.columns.push_back({*names.at(key.column), key.descending});
    return index;
}

void readIndexes(const TableSource& source, TableDesign& design)
{
    jet::Database& database = *source.database;
    std::shared_ptr<const jet::IndexDefs> defs;
    try {
        defs = database.indexes(*source.table);
    } catch (const jet::Error& e) {
        design.indexesError = e.what();
        return;
    }
    // The map points at the names inside source.table's columns instead of copying them, so it
    // must not outlive that table.
    ColumnNames names;
    for (const jet::Column& c : source.table->def.columns)
        names.try_emplace(c.number, &c.name);
    // Each related table is looked up once, whatever the count of indexes that refer to it; the
    // first failure to follow a reference is the one told.
    std::map<std::uint32_t, Related> related;
    const auto fail = [&](const std::string& index, const std::string& why) {
        if (design.indexesError.empty())
            design.indexesError = "What the index '" + index + "' refers to cannot be read: " + why + ".";
    };
    // The indexes by their numbers, as the collection lists them; the stored order may differ
    // (an index added by a relationship can come first).
    std::vector<const jet::LogicalIndex*> byNumber;
    // These pointers refer into the definitions that `defs` keeps alive until the end of the
    // method.
    for (const jet::LogicalIndex& logical : defs->logical)
        byNumber.push_back(&logical);
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [](const jet::LogicalIndex* a, const jet::LogicalIndex* b) { return a->number < b->number; });
    for (const jet::LogicalIndex* stored : byNumber) {
        const jet::LogicalIndex& logical = *stored;
        // The reference holds for this round only, as the next emplace_back may move the whole
        // vector.
        IndexDesign& index = design.indexes.emplace_back(indexDesign(logical, *defs, names));
        if (logical.type != jet::IndexType::ForeignKey)
            continue;
        IndexReference& ref = index.references.emplace();
        ref.primaryTable = logical.primaryTable;
        // No flag is consulted for this: a foreign-key index counts as enforced by being there.
        ref.enforced = true;
        ref.cascadeUpdates = logical.cascadeUpdates;
        ref.cascadeDeletes = logical.cascadeDeletes;
        ref.cascadeNull = logical.cascadeNull;
        auto known = related.find(logical.relatedTablePage);
        if (known == related.end()) {
            std::string error;
            Related found = relatedTable(database, logical.relatedTablePage, error);
            if (!error.empty())
                fail(logical.name, error);
            // A failed lookup is stored too, so other indexes that refer to the same page neither
            // repeat it nor report it again.
            known = related.emplace(logical.relatedTablePage, std::move(found)).first;
        }
        ref.table = known->second.table;
        // The table's name is already set; the index name stays empty, and the reason was passed
        // on when the table was looked up.
        if (!known->second.indexesRead)
            continue;
        auto other = known->second.indexes.find(static_cast<std::uint32_t>(logical.relatedIndex));
        // The sign is tested as well because the cast turns -1 into 4294967295, which could equal
        // a stored index number.
        if (logical.relatedIndex >= 0 && other != known->second.indexes.end())
            ref.index = other->second;
        else
            fail(logical.name, "the table '" + ref.table + "' has no index number " + std::to_string(logical.relatedIndex));
    }
}

} // namespace

TableDesign readDesign(const TableSource& source)
{
    TableDesign design;
    design.fields = readFields(*source.table, source.database->format().jet3);
    // Without a catalog entry there is no property blob to read, so the members derived from
    // properties keep their defaults.
    if (source.entry)
        readProperties(*source.database, *source.entry, design);
    readIndexes(source, design);
    return design;
}

} // namespace kova::dao
