/*
 * Turns the engine's relationship rows and saved queries into plain Relation and QueryDef values.
 * Both Database methods move the strings out of the engine's items and sort the result by name as
 * the last step, so the order also holds after a failure. A jet::Error thrown on the way becomes
 * the result's error text instead of reaching the caller.
 */
#include "platform/dao/database.h"
#include "platform/dao/database_design.h"
#include "platform/dao/folded_name.h"

#include "platform/jet/database.h"
#include "platform/jet/error.h"
#include "platform/jet/query_sql.h"
#include "platform/jet/relationships.h"
#include "platform/jet/saved_queries.h"

#include <algorithm>

namespace kova::dao {
namespace {

Relation relationOf(jet::Relationship&& r)
{
    Relation out;
    out.name = std::move(r.name);
    out.table = std::move(r.table);
    out.fields = std::move(r.columns);
    out.foreignTable = std::move(r.foreignTable);
    out.foreignFields = std::move(r.foreignColumns);
    // The raw flags are kept beside the values decoded below, so bits that have no member of their
    // own still reach the caller.
    out.attributes = r.flags;
    // The stored bit says the opposite, hence the negation: flags of 0 give an enforced relation
    // with no cascades and an inner join.
    out.enforced = !(r.flags & jet::kRelationDontEnforce);
    out.cascadeUpdates = r.flags & jet::kRelationUpdateCascade;
    out.cascadeDeletes = r.flags & jet::kRelationDeleteCascade;
    out.cascadeNull = r.flags & jet::kRelationDeleteSetNull;
    out.oneToOne = r.flags & jet::kRelationUnique;
    // Left is tested first, so flags that carry both bits give LeftOuter.
    out.join = (r.flags & jet::kRelationLeft)    ? JoinKind::LeftOuter
               : (r.flags & jet::kRelationRight) ? JoinKind::RightOuter
                                                 : JoinKind::Inner;
    out.system = r.system;
    out.error = std::move(r.error);
    return out;
}

QueryKind kindOf(int type)
{
    switch (type) {
    case jet::kQueryMakeTable: return QueryKind::MakeTable;
    case jet::kQueryAppend: return QueryKind::Append;
    case jet::kQueryUpdate: return QueryKind::Update;
    case jet::kQueryDelete: return QueryKind::Delete;
    case jet::kQueryCrosstab: return QueryKind::Crosstab;
    case jet::kQueryDataDefinition: return QueryKind::DataDefinition;
    case jet::kQueryPassThrough: return QueryKind::PassThrough;
    case jet::kQueryUnion: return QueryKind::Union;
    default: return QueryKind::Select; // an unknown type also has its error
    }
}

// Names that differ only in case compare equal, and the stable sort leaves them in the order they
// were added.
template <typename T>
void sortByName(std::vector<T>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const T& a, const T& b) { return compareFolded(a.name, b.name) < 0; });
}

} // namespace

const char* queryKindName(QueryKind kind)
{
    switch (kind) {
    case QueryKind::Select: return "select";
    case QueryKind::Union: return "union";
    case QueryKind::Crosstab: return "crosstab";
    case QueryKind::MakeTable: return "makeTable";
    case QueryKind::Append: return "append";
    case QueryKind::Update: return "update";
    case QueryKind::Delete: return "delete";
    case QueryKind::DataDefinition: return "dataDefinition";
    case QueryKind::PassThrough: return "passThrough";
    }
    // Reached only by a value outside the enumeration, since each enumerator returns from its own
    // case.
    return "select";
}

Relations Database::relations() const
{
    Relations out;
    try {
        for (jet::Relationship& r : jet::groupRelationships(jet::readRelationshipRows(*engine_)))
            out.relations.push_back(relationOf(std::move(r)));
    } catch (const jet::Error& e) {
        // A failure gives an empty list and the reason, not a partial list that could pass for the
        // whole.
        out.relations.clear();
        out.error = e.what();
    }
    sortByName(out.relations);
    return out;
}

QueryDefs Database::queryDefs() const
{
    QueryDefs out;
    try {
        for (jet::SavedQuery& q : jet::assembleQueries(engine_->queries(), jet::readQueryRows(*engine_))) {
            QueryDef def;
            def.name = std::move(q.name);
            def.kind = kindOf(q.type);
            def.hidden = q.hidden;
            def.sql = std::move(q.sql);
            def.error = std::move(q.error);
            out.queries.push_back(std::move(def));
        }
    } catch (const jet::Error& e) {
        // The queries are still named from the catalog, each with the reason.
        out.queries.clear();
        out.error = e.what();
        for (const jet::QueryEntry& entry : engine_->queries()) {
            QueryDef def;
            def.name = entry.name;
            // Without the assembled query the mark is derived from the name: "~a" is hidden, "a"
            // is not. The test for an empty name must come first, because front() on an empty
            // string is undefined. The kind and SQL keep their defaults.
            def.hidden = !entry.name.empty() && entry.name.front() == '~';
            def.error = out.error;
            out.queries.push_back(std::move(def));
        }
    }
    sortByName(out.queries);
    return out;
}

} // namespace kova::dao
