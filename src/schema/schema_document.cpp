/*
 * Describes a database as one JSON document: its file name, tables, relationships and queries. The
 * helper functions each turn one design structure into a JSON value, with fields, indexes and
 * properties nested inside their table. writeSchema walks the database and passes these values to
 * a DocumentWriter, which adds the commas, brackets and indentation while appending to the
 * caller's output. The writer's calls must come in document order, each list opened, filled and
 * closed before the next member, and end() last. Errors carried by the design structures become
 * members beside the data that could be read.
 */
#include "schema/schema_document.h"

#include "export/exact_text.h"
#include "export/json_lines_writer.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database_design.h"
#include "platform/dao/field_type.h"
#include "platform/dao/table_design.h"
#include "platform/failure/failure.h"
#include "export/json_text.h"

#include <cmath>
#include <type_traits>

namespace kova::schema {
namespace {

using Json = nlohmann::ordered_json;

// A code outside the list gives "unknown"; fieldJson writes the raw code as "typeCode" too, so
// such types can still be told apart.
const char* typeName(int type)
{
    switch (type) {
    case dao::kBoolean: return "boolean";
    case dao::kByte: return "byte";
    case dao::kInteger: return "integer";
    case dao::kLong: return "long";
    case dao::kCurrency: return "currency";
    case dao::kSingle: return "single";
    case dao::kDouble: return "double";
    case dao::kDate: return "dateTime";
    case dao::kBinary: return "binary";
    case dao::kText: return "text";
    case dao::kLongBinary: return "oleObject";
    case dao::kMemo: return "memo";
    case dao::kGuid: return "guid";
    case dao::kBigInt: return "bigInt";
    case dao::kDecimal: return "decimal";
    case dao::kDateTimeExtended: return "dateTimeExtended";
    case dao::kAttachment: return "attachment";
    case dao::kComplexByte: return "multiValueByte";
    case dao::kComplexInteger: return "multiValueInteger";
    case dao::kComplexLong: return "multiValueLong";
    case dao::kComplexSingle: return "multiValueSingle";
    case dao::kComplexDouble: return "multiValueDouble";
    case dao::kComplexGuid: return "multiValueGuid";
    case dao::kComplexDecimal: return "multiValueDecimal";
    case dao::kComplexText: return "multiValueText";
    default: return "unknown";
    }
}

// Null means the field does not number itself; fieldJson then leaves its "autoNumber" member as
// JSON null.
const char* autoNumberName(dao::AutoNumber kind)
{
    switch (kind) {
    case dao::AutoNumber::Increment: return "increment";
    case dao::AutoNumber::Random: return "random";
    case dao::AutoNumber::ReplicationId: return "replicationId";
    case dao::AutoNumber::None: break;
    }
    return nullptr;
}

// Unlike autoNumberName this never returns null: Inner, and any value without a case, gives
// "inner".
const char* joinName(dao::JoinKind join)
{
    switch (join) {
    case dao::JoinKind::LeftOuter: return "leftOuter";
    case dao::JoinKind::RightOuter: return "rightOuter";
    case dao::JoinKind::Inner: break;
    }
    return "inner";
}

// A property's value as JSON: numbers as numbers (Currency and Decimal as exact decimal text,
// which a JSON number cannot promise to keep), dates in ISO 8601, binary data in base64.
Json valueJson(const jet::Value& value)
{
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            // Filled by the branches that do not return by themselves; those values end up as a
            // JSON string.
            std::string text;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T>) {
                return v;
            } else if constexpr (std::is_floating_point_v<T>) {
                // JSON has no number for NaN or infinity, so only finite values go out as numbers;
                // the others fall through to text.
                if (std::isfinite(v))
                    return v;
                exporting::appendNumber(text, v);
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                exporting::appendCurrency(text, v);
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                exporting::appendDate(text, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, jet::Binary>) {
                exporting::appendBase64(text, v.bytes);
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                text = jet::guidText(v);
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                text = jet::decimalText(v);
            } else {
                return nullptr; // a value kind that properties never hold
            }
            return text;
        },
        value);
}

// Starts from an explicit object so that an empty property list gives {} and not null. If a name
// occurs twice, the later value replaces the earlier one at the earlier one's place.
Json propertiesJson(const dao::Properties& properties)
{
    Json object = Json::object();
    for (const dao::Property& property : properties)
        object[property.name] = valueJson(property.value);
    return object;
}

Json fieldJson(const dao::FieldDesign& field)
{
    // "autoNumber" is entered as null here to reserve its place: the JSON type keeps insertion
    // order, so the assignment below changes the value without moving the key to the end.
    Json json = {
        {"name", field.name},
        {"columnNumber", field.columnNumber},
        {"type", typeName(field.type)},
        {"typeCode", field.type},
        {"size", field.size},
        {"precision", field.precision},
        {"scale", field.scale},
        {"required", field.required},
        {"autoNumber", nullptr},
        {"hyperlink", field.hyperlink},
        {"richText", field.richText},
    };
    if (const char* kind = autoNumberName(field.autoNumber))
        json["autoNumber"] = kind;
    // Both keys are absent, not null, for a field without an expression.
    if (!field.expression.empty()) {
        json["expression"] = field.expression;
        json["resultType"] = typeName(field.resultType);
    }
    json["properties"] = propertiesJson(field.properties);
    return json;
}

Json indexJson(const dao::IndexDesign& index)
{
    // An explicit array, so that an index without columns gives [] and not null.
    Json columns = Json::array();
    for (const dao::IndexColumn& column : index.columns)
        columns.push_back({{"name", column.name}, {"descending", column.descending}});
    Json json = {
        {"name", index.name},       {"primaryKey", index.primaryKey}, {"unique", index.unique},
        {"ignoreNulls", index.ignoreNulls}, {"required", index.required}, {"columns", columns},
        {"references", nullptr},
    };
    // An index without a reference keeps the null set above, so the key is present either way.
    if (const auto& r = index.references)
        json["references"] = {{"table", r->table},
                              {"index", r->index},
                              {"primaryTable", r->primaryTable},
                              {"enforced", r->enforced},
                              {"cascadeUpdates", r->cascadeUpdates},
                              {"cascadeDeletes", r->cascadeDeletes},
                              {"cascadeNull", r->cascadeNull}};
    return json;
}

Json tableJson(dao::TableDef& table)
{
    Json json = {{"name", table.name()}, {"linked", false}};
    // The link is recorded before the design is read, so a linked table whose design cannot be
    // read still shows its target.
    if (const std::optional<dao::LinkTarget> link = table.link()) {
        json["linked"] = true;
        json["target"] = {{"database", link->database}, {"table", link->table}, {"connect", link->connect}};
    }
    // A Failure costs only this table's details: the members set so far stay, "error" is added,
    // and the caller goes on with the next table.
    try {
        const dao::TableDesign design = table.design();
        Json fields = Json::array();
        for (const dao::FieldDesign& field : design.fields)
            fields.push_back(fieldJson(field));
        json["fields"] = fields;
        json["properties"] = propertiesJson(design.properties);
        if (!design.propertiesError.empty())
            json["propertiesError"] = design.propertiesError;
        Json indexes = Json::array();
        for (const dao::IndexDesign& index : design.indexes)
            indexes.push_back(indexJson(index));
        json["indexes"] = indexes;
        if (!design.indexesError.empty())
            json["indexesError"] = design.indexesError;
    } catch (const Failure& e) {
        json["error"] = e.what();
    }
    return json;
}

Json relationshipJson(const dao::Relation& r)
{
    Json json = {
        {"name", r.name},
        {"primaryTable", r.table},
        {"primaryColumns", r.fields},
        {"foreignTable", r.foreignTable},
        {"foreignColumns", r.foreignFields},
        {"enforced", r.enforced},
        {"cascadeUpdates", r.cascadeUpdates},
        {"cascadeDeletes", r.cascadeDeletes},
        {"cascadeNull", r.cascadeNull},
        {"oneToOne", r.oneToOne},
        {"join", joinName(r.join)},
    };
    // The key appears only when there is an error, so its presence alone marks a relationship with
    // a problem.
    if (!r.error.empty())
        json["error"] = r.error;
    return json;
}

Json queryJson(const dao::QueryDef& q)
{
    Json json = {{"name", q.name}, {"kind", dao::queryKindName(q.kind)}, {"hidden", q.hidden}, {"sql", q.sql}};
    if (!q.error.empty())
        json["error"] = q.error;
    return json;
}

// Writes the document's members one after the other, each list an item at a time, so that only
// one table's part of the document is in memory at once.
class DocumentWriter {
public:
    // Writes the opening brace at once and end() writes the closing one, so a writer serves
    // exactly one document. It keeps a reference, so the output must outlive it.
    explicit DocumentWriter(exporting::Output& out) : out_(out) { out_.text += '{'; }

    void member(const char* key, const Json& value)
    {
        open(key);
        exporting::appendJson(out_.text, value, 1);
    }
    // The flag is reset because the previous list may have left it false, which would put a comma
    // before this list's first item. There is one flag for all lists, so lists cannot nest.
    void beginList(const char* key)
    {
        open(key);
        out_.text += '[';
        firstItem_ = true;
    }
    void item(const Json& value)
    {
        // The separator goes before an item, so nobody needs to know which item is last. Two items
        // A and B give "[", newline and A, a comma, newline and B, then endList's newline and "]".
        out_.text += firstItem_ ? "\n    " : ",\n    ";
        firstItem_ = false;
        exporting::appendJson(out_.text, value, 2);
        // Reported after each item, not after each member; text added later waits for the next
        // item or for the flush in end().
        out_.written();
    }
    // With no item written the bracket closes on the same line, giving "[]".
    void endList() { out_.text += firstItem_ ? "]" : "\n  ]"; }
    void end()
    {
        out_.text += "\n}\n";
        out_.flush();
    }

private:
    // Used by member() and beginList() alike, so the comma between members is right whichever kind
    // came before.
    void open(const char* key)
    {
        out_.text += firstMember_ ? "\n  " : ",\n  ";
        firstMember_ = false;
        exporting::appendJsonString(out_.text, key);
        out_.text += ": ";
    }

    exporting::Output& out_;
    bool firstMember_ = true;
    bool firstItem_ = true;
};

} // namespace

void writeSchema(dao::Database& database, exporting::Output& out)
{
    DocumentWriter document(out);
    // Only the last component of the path is written, not the folder.
    document.member("database", database.path().filename().string());

    document.beginList("tables");
    for (int i = 0; i < database.tableDefCount(); ++i) {
        dao::TableDef& table = database.tableDef(i);
        // The test comes before tableJson, so the design of a system table is not even read.
        if ((table.attributes() & dao::kSystemObject) == 0)
            document.item(tableJson(table));
    }
    document.endList();

    // Relationships that Access keeps between its own tables are left out with those tables.
    const dao::Relations relations = database.relations();
    document.beginList("relationships");
    for (const dao::Relation& relation : relations.relations)
        if (!relation.system)
            document.item(relationshipJson(relation));
    document.endList();
    // The error can only follow the list as a member of its own, since an array has no place for a
    // key. The relationships that were read are still listed.
    if (!relations.error.empty())
        document.member("relationshipsError", relations.error);

    const dao::QueryDefs queries = database.queryDefs();
    document.beginList("queries");
    // Hidden queries are not filtered out; their "hidden" member marks them.
    for (const dao::QueryDef& query : queries.queries)
        document.item(queryJson(query));
    document.endList();
    if (!queries.error.empty())
        document.member("queriesError", queries.error);
    document.end();
}

} // namespace kova::schema
