/*
 * Builds the Plan that a conversion follows: tables with their columns, keys, indexes, checks and
 * foreign keys, then tables of elements, saved queries and views, along with lists of what was
 * renamed or not kept. planConversion() runs the stages, and their order matters. Plan::tables is
 * only appended to, because foreign keys, tables of elements and lookups refer to a table by its
 * position there. One name space, filled as the stages go, serves tables, indexes and views, so
 * whoever claims a name first keeps it. Much of what cannot be carried over becomes a NotKept
 * entry and planning goes on. The end of the code holds the byte form in which SqlText stores SQL
 * tokens.
 */
#include "convert/conversion_plan.h"

#include "convert/access_expression.h"
#include "convert/free_names.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/field_type.h"
#include "platform/dao/recordset.h"
#include "platform/dao/table_def.h"

#include <algorithm>
#include <unordered_map>

namespace kova::convert {
namespace {

// Folds only A to Z, by adding 32, whatever the locale: `Orders` gives `orders`, while the bytes
// of a letter such as É pass through unchanged. The result serves as a key for comparing and is
// never written to the plan as a name.
std::string folded(std::string_view name)
{
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return key;
}

// Shared by Names::claim() and planForeignKeys(), so that both report the same reason for the same
// replacement.
constexpr const char* kNoZeroCharacter = "names in the target cannot hold a zero character";

// Names already taken in one name space of the target, compared as the target compares
// identifiers: without regard to the case of ASCII letters.
class Names {
public:
    explicit Names(Dialect dialect, std::vector<std::string> reserved = {})
        : dialect_(dialect), taken_(dialect == Dialect::Postgres ? kPostgresNameBytes : 0, true)
    {
        // Reserved names count as taken from the start: a table of the database that is called
        // like one of the side tables is the one to give way, and its rename is reported.
        for (const std::string& name : reserved)
            taken_.insert(name);
    }

    // `name`, or when it is taken `name_2`, `name_3`, ...; a zero character (which neither
    // target's names hold) becomes `_`, a name that SQLite keeps for itself (sqlite_...) becomes
    // `_name`, one too long for PostgreSQL is cut. A rename goes into `renames`.
    std::string claim(const std::string& name, const std::string& what, std::vector<Rename>& renames)
    {
        // `first` is the name to try and `reason` why it differs from the one in the database. The
        // first reason found stays: a name with a zero character that also starts with sqlite_
        // gets both changes but reports only the zero character.
        std::string first = name;
        std::string reason;
        if (name.find('\0') != std::string::npos) {
            std::replace(first.begin(), first.end(), '\0', '_');
            reason = kNoZeroCharacter;
        }
        // Tested on the name after its zero characters were replaced, and folded, so `SQLite_log`
        // becomes `_SQLite_log` as well.
        if (dialect_ == Dialect::Sqlite && folded(first).starts_with("sqlite_")) {
            first.insert(first.begin(), '_');
            if (reason.empty())
                reason = "names starting with sqlite_ are kept by SQLite for itself";
        } else if (dialect_ == Dialect::Postgres && first.size() > kPostgresNameBytes && reason.empty()) {
            // Only the reason is noted here and `first` stays whole; the limit in bytes was handed
            // to `taken_` when it was made.
            reason = "PostgreSQL keeps names of at most 63 bytes";
        }
        // Looks at the unchanged name, so it runs only when no rule above applied. A second
        // `Orders` asks for `Orders_2`; the claim below has the last word on the name, and that
        // result is what the report shows.
        if (reason.empty() && taken_.contains(name)) {
            first = name + "_2";
            reason = "equal without regard to case to a name already used in the target";
        }
        const std::string claimed = taken_.claim(first);
        if (!reason.empty())
            renames.push_back({what, name, claimed, reason});
        return claimed;
    }

    // Lets planElementTables() open name spaces for columns under the same dialect without being
    // handed it separately.
    Dialect dialect() const { return dialect_; }

private:
    Dialect dialect_;
    FreeNames taken_;
};

// Maps a DAO field type to the way its values are stored in the target. Currency and Decimal are
// kept apart from the floating-point types. Json has a second effect: planTable() refuses indexes
// over such a column, and planElementTables() makes a table for it. A type not listed, kText and
// kGuid among them, falls to Text, so an unfamiliar type raises nothing.
Storage storageOf(int type)
{
    switch (type) {
    case dao::kBoolean: case dao::kByte: case dao::kInteger: case dao::kLong: case dao::kBigInt:
        return Storage::Integer;
    case dao::kSingle: case dao::kDouble:
        return Storage::Real;
    case dao::kCurrency: case dao::kDecimal:
        return Storage::Decimal;
    case dao::kBinary: case dao::kLongBinary:
        return Storage::Blob;
    case dao::kAttachment: case dao::kComplexByte: case dao::kComplexInteger: case dao::kComplexLong:
    case dao::kComplexSingle: case dao::kComplexDouble: case dao::kComplexGuid: case dao::kComplexDecimal:
    case dao::kComplexText:
        return Storage::Json;
    default:
        return Storage::Text;
    }
}

// The position of the field named `name` (Access compares names without regard to case).
std::optional<int> columnNamed(const Table& table, std::string_view name)
{
    // Compares names as the database has them, not the claimed ones, since indexes, rules and
    // relationships speak of the former. The first match wins.
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (folded(table.columns[i].sourceName) == folded(name))
            return static_cast<int>(i);
    return std::nullopt;
}

// The plan's tables of the database (no tables of elements) by their names there, without regard
// to case as Access finds them: a relationship or a query names a table in one lookup, whatever
// the number of tables.
class TablesByName {
public:
    explicit TablesByName(const Plan& plan)
    {
        // The positions are those at construction and hold as long as tables are only appended
        // afterwards. Tables of elements are passed over, since their made-up names do not exist
        // in the database; try_emplace leaves the first of equal names in place.
        for (std::size_t i = 0; i < plan.tables.size(); ++i)
            if (!plan.tables[i].elementsOf)
                positions_.try_emplace(folded(plan.tables[i].sourceName), static_cast<int>(i));
    }
    // The position in Plan::tables of the table named `name`: the first of equal names.
    std::optional<int> find(std::string_view name) const
    {
        const auto it = positions_.find(folded(name));
        return it == positions_.end() ? std::nullopt : std::optional<int>(it->second);
    }

private:
    std::unordered_map<std::string, int> positions_;
};

// Keeps these properties word for word, including a default or rule that planRules() also manages
// to translate. `table` and `field` are names in the target; an empty `field` marks a property of
// the table itself. A missing, empty or non-text value adds nothing.
void keepProperties(const dao::Properties& properties, const std::string& table, const std::string& field,
                    std::vector<KeptProperty>& kept)
{
    for (const char* name : {"Description", "DefaultValue", "ValidationRule", "ValidationText"}) {
        const jet::Value* value = dao::findProperty(properties, name);
        if (value && std::holds_alternative<std::string>(*value) && !std::get<std::string>(*value).empty())
            kept.push_back({table, field, name, std::get<std::string>(*value)});
    }
}

// A missing property, one that is not text and an empty one all come back as the empty string,
// which planRules() takes to mean that there is no default or rule.
std::string textProperty(const dao::Properties& properties, const char* name)
{
    const jet::Value* value = dao::findProperty(properties, name);
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : std::string();
}

// Describes a column to the expression translator by its name in the target, so that the
// translated SQL fits the table as it will be created.
ExpressionField expressionField(const Column& column)
{
    return {"", column.name, column.type, column.storage};
}

// The table's own fields, by their names in the database, unqualified or qualified by the table.
FieldLookup fieldsOf(const Table& table)
{
    // Holds a reference to the table, so the lookup must not outlive it. It searches by the
    // database's names but answers with the target's. A qualifier naming another table finds
    // nothing.
    return [&table](std::string_view qualifier, std::string_view name) -> std::optional<ExpressionField> {
        if (!qualifier.empty() && folded(qualifier) != folded(table.sourceName))
            return std::nullopt;
        const std::optional<int> column = columnNamed(table, name);
        if (!column)
            return std::nullopt;
        return expressionField(table.columns[*column]);
    };
}

// The fields' defaults and the validation rules of the fields and the table that translate;
// the others are reported, their text kept in the side table as every such property is.
void planRules(const dao::TableDesign& design, Table& table, Dialect dialect, Plan& plan)
{
    // One name space per table: checks of different tables may share a name. A field's check is
    // named after the column and the table's after the table, so in a table `Price` with rules on
    // itself and on its field `Price`, the field's check is `Price` and the table's `Price_2`,
    // reported as a rename.
    Names checkNames(dialect);
    const FieldLookup lookup = fieldsOf(table);
    // Field i of the design belongs to column i, because planTable() adds one column per field in
    // the same order.
    for (std::size_t i = 0; i < design.fields.size() && i < table.columns.size(); ++i) {
        Column& column = table.columns[i];
        const std::string what = " of field " + column.sourceName + " of table " + table.sourceName;
        if (const std::string text = textProperty(design.fields[i].properties, "DefaultValue"); !text.empty()) {
            Translation value = translateDefault(text, expressionField(column), dialect);
            if (value.translated())
                column.defaultValue = std::move(value.sql);
            else
                plan.notKept.push_back({"default" + what, "kept as Access text in " + std::string(kPropertiesTable) + ": " + value.refused});
        }
        if (const std::string rule = textProperty(design.fields[i].properties, "ValidationRule"); !rule.empty()) {
            // The field itself goes along with the rule, besides the lookup for fields it names.
            // The table's rule below belongs to no single field and passes none.
            Translation condition = translateRule(rule, dialect, lookup, expressionField(column));
            if (condition.translated())
                table.checks.push_back({checkNames.claim(column.name, "check of table " + table.name, plan.renames), rule,
                                        std::move(condition.sql)});
            else
                plan.notKept.push_back({"validation rule" + what,
                                        "kept as Access text in " + std::string(kPropertiesTable) + ": " + condition.refused});
        }
    }
    if (const std::string rule = textProperty(design.properties, "ValidationRule"); !rule.empty()) {
        Translation condition = translateRule(rule, dialect, lookup, std::nullopt);
        if (condition.translated())
            table.checks.push_back({checkNames.claim(table.name, "check of table " + table.name, plan.renames), rule,
                                    std::move(condition.sql)});
        else
            plan.notKept.push_back({"validation rule of table " + table.sourceName,
                                    "kept as Access text in " + std::string(kPropertiesTable) + ": " + condition.refused});
    }
}

// Takes copies so that sorting leaves the callers' order alone. {2, 0} equals {0, 2}, but {1, 1}
// does not equal {1}, and a key over {0, 1} is no key over {0}.
bool sameColumns(std::vector<int> a, std::vector<int> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// True when the parent table has a key over exactly `columns`, as a foreign key needs.
bool isKey(const Table& parent, const std::vector<int>& columns)
{
    if (!parent.primaryKey.empty() && sameColumns(parent.primaryKey, columns))
        return true;
    // Looks at the indexes that made it into the plan: a unique index that planTable() left out
    // cannot support a foreign key, as it will not exist in the target.
    return std::any_of(parent.indexes.begin(), parent.indexes.end(),
                       [&](const Index& index) { return index.unique && sameColumns(index.columns, columns); });
}

// `names`: the target's names of tables and indexes so far, which the table's indexes join.
Table planTable(dao::TableDef& definition, const std::string& name, Names& names, Dialect dialect, Plan& plan)
{
    Table table;
    table.sourceName = definition.name();
    table.name = name;
    // The plan keeps a pointer to the definition, not a copy, so the database that owns it has to
    // outlive the plan.
    table.definition = &definition;
    const dao::TableDesign design = definition.design();
    Names columnNames(dialect);
    for (const dao::FieldDesign& field : design.fields) {
        Column column;
        column.sourceName = field.name;
        column.name = columnNames.claim(field.name, "field of table " + name, plan.renames);
        column.type = field.type;
        column.storage = storageOf(field.type);
        column.notNull = field.required;
        column.precision = field.precision;
        column.scale = field.scale;
        table.columns.push_back(std::move(column));
        // Comes after the push_back because it needs the claimed name, and `column` has been moved
        // from by then.
        keepProperties(field.properties, name, table.columns.back().name, plan.properties);
    }
    keepProperties(design.properties, name, "", plan.properties);
    // Has to wait until all columns are there: the rule of one field may name a field that comes
    // later.
    planRules(design, table, dialect, plan);
    // Unreadable properties or indexes are reported, and the table itself still converts.
    if (!design.propertiesError.empty())
        plan.notKept.push_back({"properties of table " + table.sourceName, design.propertiesError});
    if (!design.indexesError.empty())
        plan.notKept.push_back({"indexes of table " + table.sourceName, design.indexesError});

    for (const dao::IndexDesign& index : design.indexes) {
        if (index.references) // a relationship's own index: the foreign key stands for it
            continue;
        Index target;
        bool complete = !index.columns.empty();
        for (const dao::IndexColumn& key : index.columns) {
            const std::optional<int> column = columnNamed(table, key.name);
            if (!column) {
                // One unknown field drops the whole index. Keeping the rest would change its
                // meaning: a unique index over A and B, cut down to A, would refuse records that
                // differ only in B.
                complete = false;
                break;
            }
            // The two lists run in parallel: descending[i] is the direction of columns[i].
            target.columns.push_back(*column);
            target.descending.push_back(key.descending);
        }
        if (!complete) {
            plan.notKept.push_back({"index " + index.name + " of table " + table.sourceName,
                                    "it names a field that the table does not have"});
            continue;
        }
        const bool overJson = std::any_of(target.columns.begin(), target.columns.end(),
                                          [&](int column) { return table.columns[column].storage == Storage::Json; });
        if (overJson) {
            plan.notKept.push_back({"index " + index.name + " of table " + table.sourceName,
                                    "it is over an attachment or multi-value field, which Access indexes by a "
                                    "hidden key that the JSON text in the column does not have"});
            continue;
        }
        // The primary key becomes part of the table instead of an index of its own, so it claims
        // no name.
        if (index.primaryKey) {
            table.primaryKey = target.columns;
            table.primaryKeyDescending = target.descending;
            // SQLite accepts nulls in most primary keys unless the columns are declared NOT NULL,
            // so this is stated for each key column, even one the database does not mark as
            // required.
            for (int column : target.columns)
                table.columns[column].notNull = true;
            continue;
        }
        target.unique = index.unique;
        // The table's name goes in front because indexes share one name space across tables here:
        // `ByDate` of `Orders` and of `Invoices` become `Orders.ByDate` and `Invoices.ByDate`.
        target.name = names.claim(name + '.' + index.name, "index", plan.renames);
        table.indexes.push_back(std::move(target));
    }
    return table;
}

// The Field.Type of one value of a multi-value field of `type`.
int elementType(int type)
{
    // Called for multi-value fields only, as attachments get columns of their own. kComplexText is
    // handled by the default.
    switch (type) {
    case dao::kComplexByte: return dao::kByte;
    case dao::kComplexInteger: return dao::kInteger;
    case dao::kComplexLong: return dao::kLong;
    case dao::kComplexSingle: return dao::kSingle;
    case dao::kComplexDouble: return dao::kDouble;
    case dao::kComplexGuid: return dao::kGuid;
    case dao::kComplexDecimal: return dao::kDecimal;
    default: return dao::kText;
    }
}

// A table of elements for every attachment and multi-value field, after the tables: the record's
// key (or its position), the element's position, and the element.
void planElementTables(Names& tableNames, Plan& plan)
{
    // Counted before the loop, which appends to the same list: the new tables must not be searched
    // for fields in their turn.
    const std::size_t tables = plan.tables.size();
    for (std::size_t t = 0; t < tables; ++t) {
        for (std::size_t c = 0; c < plan.tables[t].columns.size(); ++c) {
            // These references point into plan.tables, and the push_back that ends each round may
            // move its contents. They are therefore taken anew for every field and must not be
            // used after that push_back.
            const Table& parent = plan.tables[t];
            const Column& field = parent.columns[c];
            if (field.storage != Storage::Json)
                continue;
            Table elements;
            elements.sourceName = parent.sourceName + '.' + field.sourceName;
            elements.name = tableNames.claim(parent.name + '_' + field.name, "table", plan.renames);
            elements.elementsOf = ElementsOf{static_cast<int>(t), static_cast<int>(c)};
            Names columnNames(tableNames.dialect());
            // Adds a column that refuses nulls; where a null is possible, the flag is cleared
            // afterwards.
            const auto add = [&](const std::string& name, int type, Storage storage) {
                Column column;
                column.sourceName = name;
                column.name = columnNames.claim(name, "field of table " + elements.name, plan.renames);
                column.type = type;
                column.storage = storage;
                column.notNull = true;
                elements.columns.push_back(std::move(column));
            };
            ForeignKey key;
            key.name = elements.name;
            key.parentTable = static_cast<int>(t);
            key.cascadeDeletes = true;
            // Copies the parent's key columns with their types, but without defaults: an element
            // must carry its record's key, not a value filled in for it. They claim their names
            // first, so with a parent key called `position` the element's own column becomes
            // `position_2`.
            for (int k : parent.primaryKey) {
                Column column = parent.columns[k];
                column.name = columnNames.claim(column.name, "field of table " + elements.name, plan.renames);
                column.notNull = true;
                column.defaultValue.clear();
                // The size before the push_back is the position that the column is about to take.
                key.columns.push_back(static_cast<int>(elements.columns.size()));
                key.parentColumns.push_back(k);
                elements.primaryKey.push_back(static_cast<int>(elements.columns.size()));
                elements.columns.push_back(std::move(column));
            }
            // Without a primary key in the parent there is nothing for a foreign key to refer to.
            // The column `record` takes the key's place; it is the first column, hence position 0.
            if (parent.primaryKey.empty()) {
                elements.primaryKey.push_back(0);
                add("record", dao::kLong, Storage::Integer);
            } else {
                elements.foreignKeys.push_back(std::move(key));
            }
            // The element's position completes the key, as one record may have several elements: a
            // parent key of two columns gives {0, 1, 2}, a parent without a key {0, 1}.
            elements.primaryKey.push_back(static_cast<int>(elements.columns.size()));
            elements.primaryKeyDescending.assign(elements.primaryKey.size(), false);
            add("position", dao::kLong, Storage::Integer);
            if (field.type == dao::kAttachment) {
                add("file_name", dao::kText, Storage::Text);
                add("file_type", dao::kText, Storage::Text);
                add("file_data", dao::kLongBinary, Storage::Blob);
                // Access keeps a file's name and type with every attachment; a damaged one may not.
                elements.columns[elements.columns.size() - 3].notNull = false;
                elements.columns[elements.columns.size() - 2].notNull = false;
                elements.columns.back().notNull = false;
            } else {
                const int type = elementType(field.type);
                add("value", type, storageOf(type));
                elements.columns.back().notNull = false;
                // Taken over from the multi-value field, since the type alone does not say how
                // many digits a decimal element has.
                elements.columns.back().precision = field.precision;
                elements.columns.back().scale = field.scale;
            }
            plan.tables.push_back(std::move(elements));
        }
    }
}

// The saved Select queries whose SQL translates, as views; the names of views follow the tables'
// in their name space. Access's own queries behind forms and controls (hidden) are no views.
void planViews(const dao::QueryDefs& queries, Names& tableNames, Dialect dialect, Plan& plan)
{
    const TablesByName byName(plan);
    const TableLookup tables = [&](std::string_view name) -> std::optional<QueryTable> {
        const std::optional<int> i = byName.find(name);
        if (!i)
            return std::nullopt;
        const Table& table = plan.tables[static_cast<std::size_t>(*i)];
        // Holds a pointer into plan.tables, so no table may be added while the queries are being
        // translated.
        return QueryTable{table.sourceName, table.name, &table};
    };
    for (const dao::QueryDef& query : queries.queries) {
        // A query with an error was already reported by planConversion(), so it is passed over
        // here without a second entry. The others skipped here still stand in Plan::queries with
        // their SQL.
        if (query.kind != dao::QueryKind::Select || query.hidden || !query.error.empty())
            continue;
        Translation select = translateSelect(query.sql, dialect, tables);
        if (!select.translated()) {
            plan.notKept.push_back({"query " + query.name, "kept as Access SQL in " + std::string(kQueriesTable) +
                                                               " only, no view: " + select.refused});
            continue;
        }
        // The name is claimed only once the query has translated, so a refused query neither takes
        // a name nor reports a rename.
        plan.views.push_back({tableNames.claim(query.name, "view", plan.renames), query.name, std::move(select.sql)});
    }
}

// Turns the enforced relationships between tables of the plan into foreign keys on the child
// table. It needs every table planned first, since a child may come before its parent in the list
// and the parent's keys decide whether the foreign key is possible.
void planForeignKeys(dao::Database& database, Plan& plan)
{
    const dao::Relations relations = database.relations();
    const TablesByName byName(plan);
    // Reported once for the whole list; the relationships that were delivered are still gone
    // through.
    if (!relations.error.empty())
        plan.notKept.push_back({"relationships", relations.error});
    for (const dao::Relation& relation : relations.relations) {
        if (relation.system)
            continue;
        const std::string what = "relationship " + relation.name;
        if (!relation.error.empty()) {
            plan.notKept.push_back({what, relation.error});
            continue;
        }
        const std::optional<int> parent = byName.find(relation.table);
        const std::optional<int> child = byName.find(relation.foreignTable);
        if (!parent || !child)
            continue; // a table left out of the conversion: nothing to refer to
        if (!relation.enforced) {
            plan.notKept.push_back({what, "Access does not enforce it, so it is no foreign key"});
            continue;
        }
        ForeignKey key;
        key.name = relation.name;
        if (key.name.find('\0') != std::string::npos) {
            std::replace(key.name.begin(), key.name.end(), '\0', '_');
            plan.renames.push_back({"relationship", relation.name, key.name, kNoZeroCharacter});
        }
        key.parentTable = *parent;
        key.cascadeUpdates = relation.cascadeUpdates;
        key.cascadeDeletes = relation.cascadeDeletes;
        key.cascadeNull = relation.cascadeNull;
        // The two lists pair up by position, so they must be equally long. An empty pair is
        // refused too, which keeps isKey() from being asked about no columns at all. The loop
        // stops at the first field it cannot find.
        bool complete = relation.fields.size() == relation.foreignFields.size() && !relation.fields.empty();
        for (std::size_t i = 0; complete && i < relation.fields.size(); ++i) {
            const std::optional<int> p = columnNamed(plan.tables[*parent], relation.fields[i]);
            const std::optional<int> c = columnNamed(plan.tables[*child], relation.foreignFields[i]);
            complete = p && c;
            if (complete) {
                // For a relationship from `ID`, column 0 of the parent, to `CustomerID`, column 3
                // of the child, this gives parentColumns {0} and columns {3}.
                key.parentColumns.push_back(*p);
                key.columns.push_back(*c);
            }
        }
        if (!complete) {
            plan.notKept.push_back({what, "its fields are not fields of its tables"});
            continue;
        }
        if (!isKey(plan.tables[*parent], key.parentColumns)) {
            plan.notKept.push_back({what, "the fields it refers to have no primary key or unique index, "
                                          "which a foreign key in SQLite needs"});
            continue;
        }
        plan.tables[*child].foreignKeys.push_back(std::move(key));
    }
}

} // namespace

// Tables that cannot take part are sorted out before they claim a name, so they use none up and
// cause no renames. With `only`, the tables named there are taken in that order; otherwise all but
// the system tables are.
Plan planConversion(dao::Database& database, const std::optional<std::vector<std::string>>& only, Dialect dialect,
                    bool salvage)
{
    Plan plan;
    std::vector<dao::TableDef*> chosen;
    if (only) {
        for (const std::string& name : *only) {
            dao::TableDef& table = database.tableDef(name);
            // Compares the definitions, not the spelling: two names that lead to the same
            // definition convert it once. The test for system tables below does not apply to
            // tables named here.
            if (std::find(chosen.begin(), chosen.end(), &table) == chosen.end())
                chosen.push_back(&table);
        }
    } else {
        for (int i = 0; i < database.tableDefCount(); ++i) {
            dao::TableDef& table = database.tableDef(i);
            if ((table.attributes() & dao::kSystemObject) == 0)
                chosen.push_back(&table);
        }
    }

    plan.tables.reserve(chosen.size());
    // Tables and indexes share one name space in SQLite, and in a PostgreSQL schema.
    Names tableNames(dialect, {kQueriesTable, kPropertiesTable});
    for (dao::TableDef* table : chosen) {
        if (table->attributes() & dao::kAttachedOdbc) {
            plan.notKept.push_back({"table " + table->name(), "it is linked to an ODBC source, whose records are not in a file"});
            continue;
        }
        if (salvage && (table->attributes() & dao::kAttachedTable)) {
            plan.notKept.push_back({"linked table " + table->name(), "a salvage reads this database's own file only"});
            continue;
        }
        if (salvage) {
            // Reads the fields early to learn whether the definition is readable, so that a
            // damaged one costs a salvage this table and not the whole plan. Outside a salvage
            // nothing is caught here.
            try {
                table->fields();
            } catch (const dao::DaoError& e) {
                plan.notKept.push_back({"table " + table->name(), "its definition cannot be read: " + e.message()});
                continue;
            }
        }
        if (table->attributes() & dao::kAttachedTable) {
            // A table linked to another Access file converts when that file opens; else it is
            // reported and the others convert.
            try {
                // Opened only to see whether it opens; the recordset itself is not used.
                table->openRecordset();
            } catch (const dao::DaoError& e) {
                plan.notKept.push_back({"linked table " + table->name(), e.message()});
                continue;
            }
        }
        const std::string name = tableNames.claim(table->name(), "table", plan.renames);
        // Claims the names of the table's indexes too, so a later table finds them taken.
        plan.tables.push_back(planTable(*table, name, tableNames, dialect, plan));
    }
    planForeignKeys(database, plan);
    // Comes after the database's own tables so that these keep their names: if a table
    // `Orders_Files` exists, the one for field `Files` of `Orders` has to take another.
    planElementTables(tableNames, plan);

    const dao::QueryDefs queries = database.queryDefs();
    if (!queries.error.empty())
        plan.notKept.push_back({"saved queries", queries.error});
    // Every query listed is kept with its SQL, even a hidden one or one with an error; whether it
    // also becomes a view is decided separately.
    for (const dao::QueryDef& query : queries.queries) {
        if (!query.error.empty())
            plan.notKept.push_back({"query " + query.name, query.error});
        plan.queries.push_back({query.name, dao::queryKindName(query.kind), query.sql});
    }
    planViews(queries, tableNames, dialect, plan);
    return plan;
}

// Appends a token as one byte for its kind, its text's length in groups of 7 bits, lowest first,
// and then the text. The high bit of a length byte says that another follows. A length of 300 is 2
// * 128 + 44, written as 0xAC (44 with the high bit) and 0x02; lengths up to 127 take one byte.
void SqlText::push_back(const SqlToken& token)
{
    bytes_ += static_cast<char>(token.kind);
    std::size_t length = token.text.size();
    // Runs at least once, so an empty text still gets its length byte, 0, which the reader
    // expects.
    do {
        const auto group = static_cast<unsigned char>(length & 0x7F);
        length >>= 7;
        bytes_ += static_cast<char>(length != 0 ? group | 0x80 : group);
    } while (length != 0);
    bytes_ += token.text;
}

namespace {

// The length of a token's text in `bytes` at `place` (after its kind), read in its 7-bit groups;
// `place` moves past it. Only SqlText::push_back() writes the bytes: every token read is whole.
std::size_t textLength(const std::string& bytes, std::size_t& place)
{
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        // The cast keeps a byte above 127 from turning negative where char is signed. For 0xAC
        // 0x02 the first round gives 44 and goes on, the second adds 2 << 7 = 256 and returns 300,
        // with `place` at the first byte of the text.
        const auto group = static_cast<unsigned char>(bytes[place++]);
        length |= static_cast<std::size_t>(group & 0x7F) << shift;
        if ((group & 0x80) == 0)
            return length;
    }
}

} // namespace

// Builds the token afresh on each call, with its own copy of the text, so it stays valid when the
// iterator moves on. `place_` is at the token's kind byte; at the end there is no token to read,
// and the call must not be made.
SqlToken SqlText::Iterator::operator*() const
{
    std::size_t place = place_ + 1;
    const std::size_t length = textLength(*bytes_, place);
    return {static_cast<SqlToken::Kind>((*bytes_)[place_]), bytes_->substr(place, length)};
}

SqlText::Iterator& SqlText::Iterator::operator++()
{
    std::size_t place = place_ + 1;
    place_ = place + textLength(*bytes_, place);
    return *this;
}

} // namespace kova::convert
