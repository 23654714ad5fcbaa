/*
 * Turns the rows of MSysQueries into saved queries with SQL text. readQueryRows loads the rows and
 * notes a failed read in the row itself; assembleQueries sorts them into one run per query and
 * hands each run to build. There an Error becomes the text in that query's error, so one bad
 * design does not stop the others.
 */
#include "platform/jet/saved_queries.h"

#include "platform/jet/query_sql.h"
#include "platform/jet/system_table.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace kova::jet {
namespace {

// The query's type and SQL from its rows, or the reason they cannot make it.
void build(SavedQuery& q, std::span<const QueryRow> rows)
{
    try {
        // The type comes first so that a query that fails below still carries it. sql is assigned
        // last, so a throw leaves it empty.
        q.type = queryType(rows);
        if (rows.empty())
            throw Error(ErrorKind::Damaged, "MSysQueries holds no rows for it");
        for (const QueryRow& r : rows)
            if (!r.damage.empty())
                throw Error(ErrorKind::Damaged, "a row of its design cannot be read: " + r.damage);
        q.sql = querySql(rows);
    } catch (const Error& e) {
        q.error = e.what();
    }
}

} // namespace

std::vector<SavedQuery> assembleQueries(const std::vector<QueryEntry>& entries, std::vector<QueryRow> rows)
{
    // Rows of one query together, in their order; queries in the order of their first row.
    std::unordered_map<std::int32_t, std::size_t> firstRow;
    // try_emplace keeps the first index of an id: ids 7, 3, 7 give 0 for 7 and 1 for 3, so the
    // sort yields 7, 7, 3.
    for (std::size_t i = 0; i < rows.size(); ++i)
        firstRow.try_emplace(rows[i].objectId, i);
    std::stable_sort(rows.begin(), rows.end(), [&](const QueryRow& a, const QueryRow& b) {
        if (a.objectId != b.objectId)
            return firstRow.at(a.objectId) < firstRow.at(b.objectId);
        return a.order < b.order; // bytes compare as unsigned
    });
    // The spans point into rows, which must not be resized or reordered from here on.
    std::unordered_map<std::int32_t, std::span<const QueryRow>> byId;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i;
        while (end < rows.size() && rows[end].objectId == rows[i].objectId)
            ++end;
        byId.emplace(rows[i].objectId, std::span<const QueryRow>(rows.data() + i, end - i));
        i = end;
    }

    std::vector<SavedQuery> out;
    out.reserve(entries.size());
    std::unordered_map<std::int32_t, bool> named;
    for (const QueryEntry& e : entries) {
        SavedQuery q;
        q.name = e.name;
        q.id = e.id;
        q.hidden = !e.name.empty() && e.name.front() == '~';
        auto it = byId.find(e.id);
        // The first entry with an Id gets the design; a later one with the same Id gets only the
        // error.
        if (!named.try_emplace(e.id, true).second)
            q.error = "its Id " + std::to_string(e.id) + " is another query's too";
        else
            build(q, it != byId.end() ? it->second : std::span<const QueryRow>());
        out.push_back(std::move(q));
    }
    for (std::size_t i = 0; i < rows.size();) {
        // The sort left each id in a single run, so stepping by the group's size lands on the next
        // id and reports an unnamed one once.
        const std::span<const QueryRow> group = byId.at(rows[i].objectId);
        i += group.size();
        if (named.count(group.front().objectId))
            continue;
        SavedQuery q;
        q.id = group.front().objectId;
        q.name = std::to_string(q.id);
        build(q, group);
        // build may have made SQL or set its own reason; only the type it found is kept.
        q.sql.clear();
        q.error = "no catalog entry has the Id " + q.name + " of these MSysQueries rows";
        out.push_back(std::move(q));
    }
    return out;
}

std::vector<QueryRow> readQueryRows(Database& db)
{
    const CatalogEntry* entry = findSystemTable(db, "MSysQueries");
    if (!entry)
        return {};
    const auto info = db.table(*entry);
    const std::size_t objectId = requireColumn(*entry, *info, "ObjectId");
    const std::size_t attribute = requireColumn(*entry, *info, "Attribute");
    const std::size_t order = requireColumn(*entry, *info, "Order");
    const std::size_t name1 = requireColumn(*entry, *info, "Name1");
    const std::size_t name2 = requireColumn(*entry, *info, "Name2");
    const std::size_t expression = requireColumn(*entry, *info, "Expression");
    const std::size_t flag = requireColumn(*entry, *info, "Flag");
    std::vector<QueryRow> rows;
    forEachRecord(db, *info, [&](const RowData& data) {
        QueryRow r;
        // Read outside the try: without an ObjectId the row belongs to no query, so the Error
        // leaves the function.
        r.objectId = static_cast<std::int32_t>(numberOf(db.value(*info, data, objectId)));
        try {
            r.attribute = numberOf(db.value(*info, data, attribute));
            r.order = bytesOf(db.value(*info, data, order));
            r.name1 = textOf(db.value(*info, data, name1));
            r.name2 = textOf(db.value(*info, data, name2));
            r.expression = textOf(db.value(*info, data, expression));
            r.flag = numberOf(db.value(*info, data, flag));
        } catch (const Error& e) {
            // Drops the values read before the failure; the empty order sorts the row ahead of
            // those of its query that have order bytes.
            r = QueryRow{.objectId = r.objectId, .damage = e.what()};
        }
        rows.push_back(std::move(r));
    });
    return rows;
}

} // namespace kova::jet
