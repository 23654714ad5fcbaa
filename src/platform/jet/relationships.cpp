/*
 * Turns the stored rows that describe links between tables into whole relationships, one for each
 * name. readRelationshipRows yields the rows in stored order; groupRelationships gathers them by
 * name and has check validate and sort each group before its columns are moved out. Bad data stays
 * with its own relationship as error text, so the others still come through, but a name that
 * cannot be read lets the exception out of the read.
 */
#include "platform/jet/relationships.h"

#include "platform/jet/system_table.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>

namespace kova::jet {
namespace {

// Ignores case, so "MSysObjects" and "msysobjects" both match. A name shorter than the prefix is
// turned down before it is indexed.
bool systemName(std::string_view name)
{
    static constexpr std::string_view prefix = "msys";
    if (name.size() < prefix.size())
        return false;
    // The cast is needed because std::tolower is undefined for negative values other than EOF, and
    // a plain char may be negative.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i])
            return false;
    return true;
}

// Why the rows of one relationship cannot make it; empty when they can. Sorts them in key order.
std::string check(std::vector<RelationshipRow>& rows)
{
    const RelationshipRow& first = rows.front();
    // Damage is looked for first: a damaged row holds defaults beside its name, and the
    // comparisons below would report those as a disagreement.
    for (const RelationshipRow& r : rows)
        if (!r.damage.empty())
            return "a row cannot be read: " + r.damage;
    for (const RelationshipRow& r : rows) {
        if (r.flags != first.flags)
            return "its rows give different flags";
        if (r.columnCount != first.columnCount)
            return "its rows give different column counts";
        if (r.table != first.table || r.foreignTable != first.foreignTable)
            return "its rows name different tables";
    }
    if (first.columnCount <= 0)
        return "its rows give a column count of " + std::to_string(first.columnCount);
    // The sort may put another row in the slot that `first` refers to; its columnCount still
    // holds, since the loop above found it equal in every row.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RelationshipRow& a, const RelationshipRow& b) { return a.position < b.position; });
    // In key order the places must run 0, 1, 2, ... up to the column count, each once.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int64_t place = rows[i].position;
        if (place < 0 || place >= first.columnCount)
            return "a column has place " + std::to_string(place) + " in a key of " +
                   std::to_string(first.columnCount) + " columns";
        // The rows before i have filled places 0 to i - 1, so a smaller place is a repeat: 0, 0 in
        // a two-column key stops here at i = 1. Places 0, 2 in a three-column key stop at the next
        // test, with place 1 missing.
        if (place < static_cast<std::int64_t>(i))
            return "two columns have place " + std::to_string(place) + " in the key";
        if (place > static_cast<std::int64_t>(i))
            return "the key's column at place " + std::to_string(i) + " is missing";
    }
    // What remains is a gap at the end: places 0, 1 with a count of 3 report place 2.
    if (static_cast<std::int64_t>(rows.size()) < first.columnCount)
        return "the key's column at place " + std::to_string(rows.size()) + " is missing";
    return {};
}

} // namespace

std::vector<Relationship> groupRelationships(std::vector<RelationshipRow> rows)
{
    std::vector<std::vector<RelationshipRow>> groups;
    std::unordered_map<std::string, std::size_t> byName;
    for (RelationshipRow& row : rows) {
        // A new name gets the index of the group about to be appended, so names A, B, A go to
        // groups 0, 1, 0. Indexes stay valid when `groups` reallocates.
        auto [it, added] = byName.try_emplace(row.name, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(std::move(row));
    }
    std::vector<Relationship> out;
    out.reserve(groups.size());
    for (std::vector<RelationshipRow>& group : groups) {
        Relationship r;
        r.name = group.front().name;
        r.flags = group.front().flags;
        r.table = group.front().table;
        r.foreignTable = group.front().foreignTable;
        r.system = systemName(r.table) || systemName(r.foreignTable);
        // Must run before the columns are moved out below, because its sort sets their order.
        r.error = check(group);
        if (r.error.empty()) {
            r.columns.reserve(group.size());
            r.foreignColumns.reserve(group.size());
            for (RelationshipRow& row : group) {
                r.columns.push_back(std::move(row.column));
                r.foreignColumns.push_back(std::move(row.foreignColumn));
            }
        } else {
            r.error = "relationship '" + r.name + "': " + r.error;
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<RelationshipRow> readRelationshipRows(Database& db)
{
    const CatalogEntry* entry = findSystemTable(db, "MSysRelationships");
    if (!entry)
        return {};
    const auto info = db.table(*entry);
    const std::size_t name = requireColumn(*entry, *info, "szRelationship");
    const std::size_t flags = requireColumn(*entry, *info, "grbit");
    const std::size_t count = requireColumn(*entry, *info, "ccolumn");
    const std::size_t position = requireColumn(*entry, *info, "icolumn");
    const std::size_t object = requireColumn(*entry, *info, "szObject");
    const std::size_t column = requireColumn(*entry, *info, "szColumn");
    const std::size_t referenced = requireColumn(*entry, *info, "szReferencedObject");
    const std::size_t referencedColumn = requireColumn(*entry, *info, "szReferencedColumn");
    std::vector<RelationshipRow> rows;
    forEachRecord(db, *info, [&](const RowData& data) {
        RelationshipRow r;
        // Read outside the try block: without a name the row could not be assigned to a
        // relationship.
        r.name = textOf(db.value(*info, data, name));
        try {
            r.flags = static_cast<std::uint32_t>(numberOf(db.value(*info, data, flags)));
            r.columnCount = numberOf(db.value(*info, data, count));
            r.position = numberOf(db.value(*info, data, position));
            r.foreignTable = textOf(db.value(*info, data, object));
            r.foreignColumn = textOf(db.value(*info, data, column));
            r.table = textOf(db.value(*info, data, referenced));
            r.column = textOf(db.value(*info, data, referencedColumn));
        } catch (const Error& e) {
            // Drops the fields read before the failure, keeping just the name and the reason.
            r = RelationshipRow{.name = r.name, .damage = e.what()};
        }
        rows.push_back(std::move(r));
    });
    return rows;
}

} // namespace kova::jet
