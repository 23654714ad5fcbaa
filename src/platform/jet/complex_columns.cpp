/*
 * Resolves a complex column's key into the items that belong to one record. content asks flatTable
 * for the column's index, which openFlatTable builds at the first request and flat_ keeps; it then
 * finds the key's rows by binary search and reads them through the cursor stored with the index.
 * MSysComplexColumns is read once, by whichever of typeTable and flatTable first needs it.
 * Failures are kept like results, in columnsFailed_ for that shared table and in failed_ for a
 * single complex id, so a later request reports the error without reading again.
 */
#include "platform/jet/complex_columns.h"

#include "platform/jet/attachment_data.h"
#include "platform/jet/database.h"
#include "platform/jet/row.h"
#include "platform/jet/usage_map.h"

#include <algorithm>
#include <cctype>

namespace kova::jet {
namespace {

// Access compares names without regard to case.
bool sameName(const std::string& a, const std::string& b)
{
    // The form of std::equal that takes both ends makes names of different lengths unequal. The
    // casts are needed because tolower is undefined for a negative char, which a byte of UTF-8
    // text above 0x7F can be.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::size_t> columnNamed(const TableDef& def, const std::string& name)
{
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (sameName(def.columns[i].name, name))
            return i;
    return std::nullopt;
}

std::string textOf(Value value)
{
    auto* text = std::get_if<std::string>(&value);
    return text ? std::move(*text) : std::string();
}

// Any other value, Null included, gives no date, so a history entry can keep its text without one.
std::optional<DateTime> dateOf(const Value& value)
{
    if (auto* date = std::get_if<DateTime>(&value))
        return *date;
    if (auto* extended = std::get_if<ExtendedDateTime>(&value))
        return extendedDate(*extended);
    return std::nullopt;
}

} // namespace

// Decides which of three results content builds and what the positions in FlatTable::content mean.
// openFlatTable derives it from the type table's columns.
enum class ComplexKind { Attachments, MultiValue, VersionHistory };

// One opened flat table, kept in flat_ for later records. info stays beside the cursor because
// reading a row also needs its definition and result types.
struct ComplexColumns::FlatTable {
    ComplexKind kind;
    std::shared_ptr<const TableInfo> info;
    TableCursor cursor;
    // The index, among the flat table's columns, of the one that holds the owning record's key.
    std::size_t key = 0;
    // The content's columns: attachments FileName, FileType, FileData; a multi-value field its
    // value; a version history its text and its date.
    std::vector<std::size_t> content;
    // The rows' keys and where they are (page index, slot), ordered by key, rows of one key in
    // stored order.
    struct Place {
        std::uint32_t pageIndex;
        std::uint16_t slot;
    };
    // Sorted once, after the last row is added; the binary search in content depends on that
    // order.
    std::vector<std::pair<std::int32_t, Place>> byKey;
};

// One allowance covers all flat tables together, and nothing here renews it: for a file of 10 MB,
// the rows read to build the indexes may add up to 40 MB.
ComplexColumns::ComplexColumns(std::uint64_t fileSize)
    : indexed_(kIndexedFactor * fileSize,
               "the flat tables of complex columns take more than " + std::to_string(kIndexedFactor)
                   + " times the file's size")
{
}

const CatalogEntry* ComplexColumns::entry(Database& db, std::int32_t id)
{
    // Filled on first use; emplace keeps the first entry when two share an Id. The map holds
    // pointers into db.tables(), so that list must stay in place for as long as this object is
    // used.
    if (byId_.empty())
        for (const CatalogEntry& e : db.tables())
            byId_.emplace(e.id, &e);
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

void ComplexColumns::readComplexColumns(Database& db, const ValueContext& context)
{
    // Set before the attempt, so a failed read is not tried again. On failure the mappings read so
    // far are dropped, and flatTable later reports the stored error.
    read_ = true;
    try {
        readEntries(db, context);
    } catch (const Error& e) {
        columnsFailed_ = e;
        columns_.clear();
    }
}

void ComplexColumns::readEntries(Database& db, const ValueContext& context)
{
    const CatalogEntry* columns = nullptr;
    for (const CatalogEntry& e : db.tables())
        if (e.name == "MSysComplexColumns")
            columns = &e;
    // Without the table, or without its id or type column below, columns_ stays empty and no error
    // is stored: typeTable then gives an empty name, and content fails because the complex id has
    // no entry.
    if (!columns)
        return;
    auto info = db.table(*columns);
    const TableDef& def = info->def;
    const auto id = columnNamed(def, "ComplexID");
    const auto type = columnNamed(def, "ComplexTypeObjectID");
    const auto flat = columnNamed(def, "FlatTableID");
    if (!id || !type)
        return;
    // One budget for the whole table, as for the catalog.
    ByteBudget budget(context.file.heldSize());
    // The caller's context with a budget of its own, so this scan does not use up what the
    // caller's read has left. The long-value budget is still the caller's.
    const ValueContext scan{context.file, context.format, context.codePage, budget, context.longValues};
    TableCursor cursor = db.cursor(*info);
    const auto number = [&](const Row& row, std::optional<std::size_t> column) -> std::optional<std::int32_t> {
        if (!column)
            return std::nullopt;
        const Value v = readValue(scan, row, def.columns[*column], info->resultTypes[*column]);
        // Only a Long counts. A row without a complex id is skipped below, while a missing table
        // id becomes 0 and is looked up like any other id.
        const auto* n = std::get_if<std::int32_t>(&v);
        return n ? std::optional(*n) : std::nullopt;
    };
    for (std::uint64_t i = 0; cursor.seek(i); ++i) {
        const RowData data = cursor.row();
        const Row row(data.bytes, context.format, def);
        const auto complexId = number(row, id);
        if (!complexId)
            continue;
        // A later row with the same complex id replaces both table ids of the earlier one.
        Tables& tables = columns_[static_cast<std::uint32_t>(*complexId)];
        tables.typeTable = number(row, type).value_or(0);
        tables.flatTable = number(row, flat).value_or(0);
    }
}

std::string ComplexColumns::typeTable(Database& db, const ValueContext& context, std::uint32_t complexId)
{
    if (!read_)
        readComplexColumns(db, context);
    auto it = columns_.find(complexId);
    const CatalogEntry* type = it == columns_.end() ? nullptr : entry(db, it->second.typeTable);
    return type ? type->name : std::string();
}

std::shared_ptr<ComplexColumns::FlatTable> ComplexColumns::flatTable(Database& db, const ValueContext& context,
                                                                     std::uint32_t complexId)
{
    if (auto it = flat_.find(complexId); it != flat_.end())
        return it->second;
    // A failure is final for this complex id: the stored Error is thrown again, whether damage or
    // a spent budget caused it.
    if (auto it = failed_.find(complexId); it != failed_.end())
        throw it->second;
    try {
        if (!read_)
            readComplexColumns(db, context);
        if (columnsFailed_)
            throw Error(columnsFailed_->kind(), std::string("MSysComplexColumns cannot be read: ") + columnsFailed_->what());
        auto it = columns_.find(complexId);
        if (it == columns_.end())
            throw Error(ErrorKind::Damaged, "MSysComplexColumns has no entry for complex id "
                                                + std::to_string(complexId) + ".");
        auto table = openFlatTable(db, context, it->second);
        flat_.emplace(complexId, table);
        return table;
    } catch (const Error& e) {
        failed_.emplace(complexId, e);
        throw;
    }
}

std::shared_ptr<ComplexColumns::FlatTable> ComplexColumns::openFlatTable(Database& db, const ValueContext& context,
                                                                         const Tables& tables)
{
    const CatalogEntry* typeEntry = entry(db, tables.typeTable);
    const CatalogEntry* flatEntry = entry(db, tables.flatTable);
    if (!typeEntry)
        throw Error(ErrorKind::Damaged, "its type table (Id " + std::to_string(tables.typeTable) + ") is missing.");
    if (!flatEntry)
        throw Error(ErrorKind::Damaged, "its flat table (Id " + std::to_string(tables.flatTable) + ") is missing.");
    const auto type = db.table(*typeEntry);
    auto info = db.table(*flatEntry);
    const TableDef& def = info->def;
    const std::vector<Column>& items = type->def.columns;

    // The kind, from what each item holds.
    ComplexKind kind;
    std::vector<std::string> contentNames;
    const auto has = [&](const char* name) { return columnNamed(type->def, name).has_value(); };
    // The order of the tests matters: the three attachment names win whatever other columns exist,
    // and only then does the number of items decide. A lone column makes a multi-value field even
    // if it holds text or a date.
    if (has("FileName") && has("FileType") && has("FileData")) {
        kind = ComplexKind::Attachments;
        contentNames = {"FileName", "FileType", "FileData"};
    } else if (items.size() == 1) {
        kind = ComplexKind::MultiValue;
        contentNames = {items[0].name};
    } else if (items.size() == 2 && (items[0].type == kMemo || items[0].type == kText)
               && (items[1].type == kDateTime || items[1].type == kExtDateTime)) {
        kind = ComplexKind::VersionHistory;
        contentNames = {items[0].name, items[1].name};
    } else if (items.size() == 2 && (items[1].type == kMemo || items[1].type == kText)
               && (items[0].type == kDateTime || items[0].type == kExtDateTime)) {
        kind = ComplexKind::VersionHistory;
        // The text goes first whichever way the type table orders the two, because content reads
        // item 0 as the text and item 1 as the date.
        contentNames = {items[1].name, items[0].name};
    } else {
        throw Error(ErrorKind::Damaged, "its type table '" + typeEntry->name + "' is of no known kind.");
    }
    std::vector<std::size_t> content;
    for (const std::string& name : contentNames) {
        // The flat table has columns of its own beside the items, so a position in the type table
        // does not carry over and the name is looked up again.
        const auto at = columnNamed(def, name);
        if (!at)
            throw Error(ErrorKind::Damaged, "its flat table '" + flatEntry->name + "' has no column '" + name + "'.");
        content.push_back(*at);
    }
    // The key: the one Long column of the flat table that is neither an item's nor an autonumber.
    std::optional<std::size_t> key;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const Column& c = def.columns[i];
        // A multi-value field of Long numbers has three Long columns here: the autonumber (flag
        // 0x04), the value, which the type table also names, and the key. Skipping the first two
        // leaves the key. A second candidate is refused, since nothing tells which one links to
        // the record.
        if (c.type != kLong || (c.flags & 0x04) || columnNamed(type->def, c.name))
            continue;
        if (key)
            throw Error(ErrorKind::Damaged, "its flat table '" + flatEntry->name + "' has more than one key column.");
        key = i;
    }
    if (!key)
        throw Error(ErrorKind::Damaged, "its flat table '" + flatEntry->name + "' has no key column.");

    // A page that the flat table's map lists but that is no data page of it was destroyed or
    // replaced: the items on it are unknown, and a content read without them would be short, so
    // the column's content fails rather than give fewer items than the file holds.
    for (const std::uint32_t page : readUsageMap(context.file, context.format, def.ownedPages)) {
        const Page held = context.file.page(page);
        // A data page of this table has type 0x01 and holds, at offset 4, the number of the
        // table's definition page.
        if (held.type() != 0x01 || held.bytes().u32(4) != def.page)
            damaged(page, "a page that the flat table '" + flatEntry->name + "' lists is none of its data pages");
    }
    auto table = std::make_shared<FlatTable>(FlatTable{kind, info, db.cursor(*info), *key, std::move(content), {}});
    // One pass over the flat table's rows for their keys, within one read's budget.
    ByteBudget budget(context.file.heldSize());
    const ValueContext scan{context.file, context.format, context.codePage, budget, context.longValues};
    TableCursor& cursor = table->cursor;
    const Column& keyColumn = def.columns[*key];
    for (std::uint64_t i = 0; cursor.seek(i); ++i) {
        const RowData data = cursor.row();
        // The row's full size is charged, though only its key is read, and before that reading
        // starts.
        indexed_.take(data.bytes.size(), data.page.number());
        const Row row(data.bytes, context.format, def);
        const Value v = readValue(scan, row, keyColumn, 0);
        // A row whose key is not a Long is left out of the index, so it appears in no record's
        // content.
        if (const auto* parent = std::get_if<std::int32_t>(&v))
            table->byKey.emplace_back(*parent, FlatTable::Place{cursor.place().pageIndex, data.slot});
    }
    // A stable sort keeps stored order within a key: rows with keys 7, 3, 7 become 3, 7, 7, the
    // two 7s in the order they were met.
    std::stable_sort(table->byKey.begin(), table->byKey.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return table;
}

Value ComplexColumns::content(Database& db, const ValueContext& context, ByteBudget& inflated, const Column& column,
                              std::int32_t key)
{
    const std::shared_ptr<FlatTable> flat = flatTable(db, context, column.complexId);
    const TableDef& def = flat->info->def;
    // With keys 3, 7, 7, 9 in the index, key 7 starts at position 1 and the loop reads two rows.
    // Key 8 starts at the 9 and reads none, so the result is an empty container of the column's
    // kind, not Null.
    const auto first = std::lower_bound(flat->byKey.begin(), flat->byKey.end(), key,
                                        [](const auto& entry, std::int32_t k) { return entry.first < k; });
    Attachments attachments;
    MultiValue multi;
    VersionHistory history;
    for (auto it = first; it != flat->byKey.end() && it->first == key; ++it) {
        const RowData data = flat->cursor.row(it->second.pageIndex, it->second.slot);
        // A row reached through the index, as a row moved to another page: from the read's
        // budget and the open database's.
        context.budget.take(data.bytes.size(), data.page.number());
        context.longValues.take(data.bytes.size(), data.page.number());
        const Row row(data.bytes, context.format, def);
        // n is a position in FlatTable::content, whose order openFlatTable fixed for each kind,
        // not a column number.
        const auto item = [&](std::size_t n) {
            const std::size_t at = flat->content[n];
            return readValue(context, row, def.columns[at], flat->info->resultTypes[at]);
        };
        switch (flat->kind) {
        case ComplexKind::Attachments: {
            Attachment file{textOf(item(0)), textOf(item(1)), {}};
            const Value stored = item(2);
            // An attachment without stored data keeps its name and type and gets empty contents.
            // The decoded length counts against `inflated`, apart from the stored bytes taken
            // above.
            if (const auto* bytes = std::get_if<Binary>(&stored); bytes && !bytes->bytes.empty())
                file.data = decodeAttachmentData(Bytes(bytes->bytes, data.page.number()), inflated, data.page.number());
            attachments.files.push_back(std::move(file));
            break;
        }
        case ComplexKind::MultiValue: multi.values.push_back(item(0)); break;
        case ComplexKind::VersionHistory: history.entries.push_back({textOf(item(0)), dateOf(item(1))}); break;
        }
    }
    switch (flat->kind) {
    case ComplexKind::Attachments: return attachments;
    case ComplexKind::MultiValue: return multi;
    case ComplexKind::VersionHistory: return history;
    }
    return std::monostate{};
}

} // namespace kova::jet
