#include "convert/postgres_target.h"

#include "convert/pg_connection.h"
#include "convert/pg_copy.h"
#include "convert/pg_transaction.h"
#include "convert/postgres_error.h"
#include "export/exact_text.h"
#include "platform/dao/field_type.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>

namespace kova::convert {
namespace {

using Kind = PostgresTarget::ColumnKind;

// COPY data is sent in pieces of about this size.
constexpr std::size_t kCopyPiece = 256 * 1024;

// The declared type decides only when the values are stored the way that type expects; otherwise
// the storage does. A kLong column stored as Integer becomes integer, but one stored as Text
// becomes text, since its values could not be sent to an integer column.
Kind kindOf(const Column& column)
{
    // Gives no kind when the storage differs, which leaves `kind` empty and sends the column on to
    // the second switch.
    const auto when = [&](Storage storage, Kind kind) { return column.storage == storage ? std::optional(kind) : std::nullopt; };
    std::optional<Kind> kind;
    switch (column.type) {
    case dao::kBoolean: kind = when(Storage::Integer, Kind::Boolean); break;
    case dao::kByte: case dao::kInteger: kind = when(Storage::Integer, Kind::SmallInt); break;
    case dao::kLong: kind = when(Storage::Integer, Kind::Integer); break;
    case dao::kSingle: kind = when(Storage::Real, Kind::Real); break;
    case dao::kDate: kind = when(Storage::Text, Kind::Timestamp); break;
    case dao::kGuid: kind = when(Storage::Text, Kind::Uuid); break;
    default: break;
    }
    if (kind)
        return *kind;
    // Every other type by its storage: Large Number, Double, Currency and Decimal, text (Date/Time
    // Extended among it), binary, JSON.
    switch (column.storage) {
    case Storage::Integer: return Kind::BigInt;
    case Storage::Real: return Kind::Double;
    case Storage::Decimal: return Kind::Numeric;
    case Storage::Blob: return Kind::Bytea;
    case Storage::Json: return Kind::Json;
    case Storage::Text: break;
    }
    // Text storage ends here, and so does a storage value outside the enumeration: text is the
    // widest choice.
    return Kind::Text;
}

// Every type and function that the converter's SQL names is PostgreSQL's built-in one named by
// its schema, pg_catalog: the search path puts the new schema first (for the names of its tables
// in defaults, checks and views), and every table made there brings a row type of its own name,
// so that after a table named text an unqualified `text` would be that table's row type.
constexpr const char* kText = "pg_catalog.text";
constexpr const char* kBytea = "pg_catalog.bytea";

std::string typeName(const Column& column, Kind kind)
{
    switch (kind) {
    case Kind::Boolean: return "pg_catalog.bool";
    case Kind::SmallInt: return "pg_catalog.int2";
    case Kind::Integer: return "pg_catalog.int4";
    case Kind::BigInt: return "pg_catalog.int8";
    case Kind::Real: return "pg_catalog.float4";
    case Kind::Double: return "pg_catalog.float8";
    case Kind::Numeric:
        if (column.type == dao::kCurrency)
            return "pg_catalog.numeric(19,4)";
        // PostgreSQL's limits on a precision: 1 to 1000, the scale at most the precision.
        if (column.precision >= 1 && column.precision <= 1000 && column.scale >= 0 && column.scale <= column.precision)
            return "pg_catalog.numeric(" + std::to_string(column.precision) + ',' + std::to_string(column.scale) + ')';
        return "pg_catalog.numeric";
    case Kind::Timestamp: return "pg_catalog.timestamp";
    case Kind::Text: return kText;
    case Kind::Uuid: return "pg_catalog.uuid";
    case Kind::Bytea: case Kind::TextBytes: return kBytea;
    case Kind::Json: return "pg_catalog.json";
    }
    return kText;
}

bool digits(std::string_view text, std::size_t from, std::size_t count)
{
    // The length is tested before each character is read, so a text that ends early gives false
    // instead of a read past its end.
    for (std::size_t i = from; i < from + count; ++i)
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// "YYYY-MM-DDTHH:MM:SS" with an optional ".mmm", as storeValue writes a date that has a
// calendar date (one that has none is its number of days).
bool isDateText(std::string_view text)
{
    // The length test comes first because the fixed positions below are read without one: 19
    // characters for the form without a fraction, 23 with the point and three digits. Only the
    // shape is judged, so a month of 13 passes here and is left to the server.
    if (text.size() != 19 && text.size() != 23)
        return false;
    const bool shape = digits(text, 0, 4) && text[4] == '-' && digits(text, 5, 2) && text[7] == '-' && digits(text, 8, 2) &&
                       text[10] == 'T' && digits(text, 11, 2) && text[13] == ':' && digits(text, 14, 2) &&
                       text[16] == ':' && digits(text, 17, 2);
    return shape && (text.size() == 19 || (text[19] == '.' && digits(text, 20, 3)));
}

// WrongKind is the one result addRecord can recover from, by giving the column another type; Nul
// and NoDate end the load, each with its own message.
enum class Fit { Yes, WrongKind, Nul, NoDate };

// Sets `field` to the COPY text of `value` in a column of `kind`, made in `scratch` where it is
// not the value's own text; says why when the column cannot take the value as it is.
Fit fieldText(Kind kind, const StoredValue& value, std::string& scratch, std::string_view& field)
{
    using K = StoredValue::Kind;
    const auto number = [&](auto n) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        scratch.assign(digits, end);
        field = scratch;
        return Fit::Yes;
    };
    switch (kind) {
    case Kind::Boolean:
        if (value.kind != K::Integer)
            return Fit::WrongKind;
        field = value.integer != 0 ? "t" : "f";
        return Fit::Yes;
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::BigInt:
        return value.kind == K::Integer ? number(value.integer) : Fit::WrongKind;
    case Kind::Real:
    case Kind::Double:
        if (value.kind == K::Text && value.bytes == "nan") {
            field = "NaN";
            return Fit::Yes;
        }
        if (value.kind != K::Real)
            return Fit::WrongKind;
        if (std::isinf(value.real)) {
            field = value.real > 0 ? "Infinity" : "-Infinity";
            return Fit::Yes;
        }
        if (kind == Kind::Real) {
            // The shortest digits of the Single itself, which the server reads back to it.
            const auto single = static_cast<float>(value.real);
            return static_cast<double>(single) == value.real ? number(single) : Fit::WrongKind;
        }
        return number(value.real);
    case Kind::Timestamp:
        if (value.kind != K::Text)
            return Fit::WrongKind;
        if (!isDateText(value.bytes))
            return Fit::NoDate;
        field = value.bytes;
        return Fit::Yes;
    case Kind::Bytea:
    case Kind::TextBytes:
        if (value.kind != (kind == Kind::Bytea ? K::Blob : K::Text))
            return Fit::WrongKind;
        scratch = "\\x";
        exporting::appendHex(scratch, {reinterpret_cast<const std::uint8_t*>(value.bytes.data()), value.bytes.size()});
        field = scratch;
        return Fit::Yes;
    case Kind::Numeric:
    case Kind::Text:
    case Kind::Uuid:
    case Kind::Json:
        if (value.kind != K::Text)
            return Fit::WrongKind;
        if (value.bytes.find('\0') != std::string_view::npos)
            return Fit::Nul;
        field = value.bytes;
        return Fit::Yes;
    }
    return Fit::WrongKind;
}

// The words complete the sentence "a value that is ..." in addRecord's message.
const char* kindName(StoredValue::Kind kind)
{
    switch (kind) {
    case StoredValue::Kind::Integer: return "a whole number";
    case StoredValue::Kind::Real: return "a floating-point number";
    case StoredValue::Kind::Text: return "a text";
    case StoredValue::Kind::Blob: return "binary data";
    case StoredValue::Kind::Null: break;
    }
    return "no value";
}

// Sets `out` to the stored form of `text`, as PostgreSQL gives back a value of a column of
// `kind` (DateStyle ISO, bytea as hex, floats with all their digits). A text that is not what the
// column's type gives stays text, so that the verification finds it different.
void readValue(Kind kind, std::string_view text, StoredValue& out)
{
    using K = StoredValue::Kind;
    out.own.clear();
    out.kind = K::Text;
    out.bytes = text;
    const char* end = text.data() + text.size();
    switch (kind) {
    case Kind::Boolean:
        if (text == "t" || text == "f") {
            out.kind = K::Integer;
            out.integer = text == "t" ? 1 : 0;
        }
        return;
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::BigInt:
        if (std::from_chars(text.data(), end, out.integer).ptr == end && !text.empty())
            out.kind = K::Integer;
        return;
    case Kind::Real:
    case Kind::Double: {
        double number = 0;
        bool read = false;
        if (kind == Kind::Real) {
            float single = 0;
            read = std::from_chars(text.data(), end, single).ptr == end;
            number = single;
        } else {
            read = std::from_chars(text.data(), end, number).ptr == end;
        }
        if (!read || text.empty()) {
            return;
        } else if (std::isnan(number)) {
            out.own = "nan";
            out.bytes = out.own;
        } else {
            out.kind = K::Real;
            out.real = number;
        }
        return;
    }
    case Kind::Timestamp:
        // "1899-12-30 00:00:00.12" as storeValue writes it: a T, and milliseconds in three
        // digits, since PostgreSQL leaves out the trailing zeros of a fraction.
        if (text.size() >= 19 && text[10] == ' ') {
            out.own = text;
            out.own[10] = 'T';
            if (out.own.size() > 20 && out.own.size() < 23 && out.own[19] == '.')
                out.own.append(23 - out.own.size(), '0');
            out.bytes = out.own;
        }
        return;
    case Kind::Uuid:
        if (text.size() == 36) {
            out.own = '{';
            for (char c : text)
                out.own += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            out.own += '}';
            out.bytes = out.own;
        }
        return;
    case Kind::Bytea:
    case Kind::TextBytes:
        // \x and two hex digits a byte, as bytea_output 'hex' writes it.
        if (text.starts_with("\\x") && text.size() % 2 == 0) {
            const auto digit = [](char c) {
                return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            };
            out.own.clear();
            for (std::size_t i = 2; i < text.size(); i += 2) {
                const int high = digit(text[i]);
                const int low = digit(text[i + 1]);
                if (high < 0 || low < 0)
                    return;
                out.own += static_cast<char>(high * 16 + low);
            }
            out.kind = kind == Kind::Bytea ? K::Blob : K::Text;
            out.bytes = out.own;
        }
        return;
    case Kind::Numeric:
    case Kind::Text:
    case Kind::Json:
        return;
    }
}

// `columns` holds positions in the table's column list, and the names come out in that order,
// which matters for pairing the two sides of a foreign key. `descending` may be shorter than
// `columns` or empty; a column beyond its end is ascending.
std::string columnList(const std::function<std::string(const std::string&)>& quote, const Table& table,
                       const std::vector<int>& columns, const std::vector<bool>& descending = {})
{
    std::string list;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            list += ", ";
        list += quote(table.columns[columns[i]].name);
        if (i < descending.size() && descending[i])
            list += " DESC";
    }
    return list;
}

// The relations the conversion makes in its transaction, each of which the server locks until
// the transaction ends: every table, its TOAST table and that table's index when a column's type
// has values of variable length, its primary key and its indexes; every view; the two side tables
// (text columns: with their TOAST tables).
std::int64_t relationsMade(const Plan& plan)
{
    std::int64_t relations = 2 * 3;
    for (const Table& table : plan.tables) {
        const bool toasted = std::any_of(table.columns.begin(), table.columns.end(), [](const Column& column) {
            const Kind kind = kindOf(column);
            return kind == Kind::Numeric || kind == Kind::Text || kind == Kind::Bytea || kind == Kind::Json;
        });
        relations += 1 + (toasted ? 2 : 0) + (table.primaryKey.empty() ? 0 : 1) + static_cast<std::int64_t>(table.indexes.size());
    }
    return relations + static_cast<std::int64_t>(plan.views.size());
}

// Locks of the transaction besides those of the relations made: the system catalogs it writes
// and the schema.
constexpr std::int64_t kOtherLocks = 64;

} // namespace

PostgresTarget::PostgresTarget(const std::string& connection, const std::string& schema, const char* password)
    : schema_(schema)
{
    if (schema.empty())
        throw PostgresError("The schema's name is empty");
    if (schema.size() > kPostgresNameBytes)
        throw PostgresError("The schema name \"" + schema + "\" is longer than the 63 bytes of a PostgreSQL name; give a shorter one with --schema");
    if (schema.find('\0') != std::string::npos)
        throw PostgresError("The schema name holds a NUL character, which PostgreSQL names cannot");
    connection_ = std::make_unique<PgConnection>(connection, password);
    // Values come back in the forms readValue reads: ISO dates, floats in digits that read back
    // to the same number (the shortest ones; servers before version 12 give enough of them only
    // with 3 more digits asked for), bytea as hex.
    connection_->execute("SET DateStyle = 'ISO, YMD'; SET TimeZone = 'UTC'; SET extra_float_digits = 3; "
                         "SET bytea_output = 'hex'");
    transaction_ = std::make_unique<PgTransaction>(*connection_);
    try {
        connection_->execute("CREATE SCHEMA " + quoted(schema_));
    } catch (const PostgresError& e) {
        if (e.sqlState() == "42P06")
            throw PostgresError("The schema \"" + schema_ + "\" exists already in the database; the conversion makes a new schema only",
                                e.sqlState());
        throw;
    }
    // Names in defaults, checks and views are looked up in the new schema first, and only then
    // among PostgreSQL's built-in objects (pg_catalog, which otherwise comes first), so that a
    // table named like a built-in one is still the table.
    connection_->execute("SET LOCAL search_path = " + quoted(schema_) + ", pg_catalog");
}

// A target dropped without finish() is undone by its members: PgCopy's destructor fails an open
// COPY, and PgTransaction's rolls back. Deleting them takes their full types, which are included
// here.
PostgresTarget::~PostgresTarget() = default;

std::string PostgresTarget::quoted(const std::string& name) const
{
    // libpq stops at a NUL, which would leave the name cut short.
    if (name.find('\0') != std::string::npos)
        throw PostgresError("The name '" + name + "' holds a NUL character, which PostgreSQL names cannot");
    return connection_->quoteIdentifier(name);
}

// Schema and name are quoted one by one, since a point inside a single pair of quotes would be
// part of the name.
std::string PostgresTarget::qualified(const std::string& name) const
{
    return quoted(schema_) + '.' + quoted(name);
}

// Joins the tokens with single spaces, quoting names and texts and copying words and numbers as
// they are. Names get no schema in front, so they depend on the search_path that the constructor
// sets for the transaction.
std::string PostgresTarget::sql(const SqlText& text) const
{
    std::string out;
    for (const SqlToken& token : text) {
        if (!out.empty())
            out += ' ';
        switch (token.kind) {
        case SqlToken::Kind::Word:
        case SqlToken::Kind::Number: out += token.text; break;
        case SqlToken::Kind::Name: out += quoted(token.text); break;
        case SqlToken::Kind::Text: out += connection_->quoteLiteral(token.text); break;
        }
    }
    return out;
}

// PostgreSQL keeps the locks of every transaction in one table of fixed size in shared memory,
// max_locks_per_transaction × (max_connections + max_prepared_transactions) entries (the most the
// server promises; the rest of its shared memory may hold a few more, or be taken by other
// sessions). A conversion is all or nothing in one transaction, so a plan that would lock more
// relations is refused before anything is made: it would fail with "out of shared memory" after
// minutes of work. Committing batches of tables instead would leave a half-made schema where
// other sessions see it and where a killed conversion leaves it, and dropping that schema again
// locks every object in one transaction: the same bound.
void PostgresTarget::checkLocks(const Plan& plan)
{
    const std::vector<PgRow> rows = connection_->query(
        "SELECT pg_catalog.current_setting('max_locks_per_transaction'), "
        "pg_catalog.current_setting('max_connections'), pg_catalog.current_setting('max_prepared_transactions')");
    if (rows.size() != 1 || rows[0].size() != 3 || !rows[0][0] || !rows[0][1] || !rows[0][2])
        throw PostgresError("the server does not say how many locks a transaction may hold");
    const std::int64_t perTransaction = std::stoll(*rows[0][0]);
    const std::int64_t slots = std::stoll(*rows[0][1]) + std::stoll(*rows[0][2]);
    const std::int64_t needed = relationsMade(plan) + kOtherLocks;
    if (needed <= perTransaction * slots)
        return;
    throw PostgresError("the conversion would make " + std::to_string(relationsMade(plan)) +
                        " tables, indexes and views in one transaction, which locks each of them until it ends, and "
                        "the server holds at most " + std::to_string(perTransaction * slots) +
                        " locks (max_locks_per_transaction " + std::to_string(perTransaction) +
                        " × (max_connections + max_prepared_transactions) " + std::to_string(slots) +
                        "): set max_locks_per_transaction to at least " +
                        std::to_string((needed + slots - 1) / slots) + " on the server, or convert fewer tables (--tables)");
}

void PostgresTarget::createTables(const Plan& plan)
{
    checkLocks(plan);
    // The primary keys' names are those of their indexes, which share the schema's name space
    // with the tables, the other indexes and the views.
    FreeNames relations(kPostgresNameBytes, false);
    relations.insert(kQueriesTable);
    relations.insert(kPropertiesTable);
    for (const Table& table : plan.tables) {
        relations.insert(table.name);
        for (const Index& index : table.indexes)
            relations.insert(index.name);
    }
    for (const View& view : plan.views)
        relations.insert(view.name);

    constraintNames_.assign(plan.tables.size(), FreeNames(kPostgresNameBytes, false));
    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
        const Table& table = plan.tables[t];
        if (table.columns.empty()) // Access cannot make a table without fields either
            throw PostgresError("table '" + table.sourceName + "' has no fields");
        std::string statement = "CREATE TABLE " + qualified(table.name) + " (";
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const Column& column = table.columns[i];
            if (i > 0)
                statement += ", ";
            statement += quoted(column.name) + ' ' + typeName(column, kindOf(column));
            if (column.notNull)
                statement += " NOT NULL";
        }
        if (!table.primaryKey.empty()) {
            const std::string name = relations.claim(table.name + "_pkey");
            constraintNames_[t].insert(name);
            statement += ", CONSTRAINT " + quoted(name) + " PRIMARY KEY (" +
                         columnList([&](const std::string& n) { return quoted(n); }, table, table.primaryKey) + ')';
        }
        connection_->execute(statement + ')');
    }
}

// Ends the previous table's COPY first. Only a pointer to `table` is kept, so the table must
// outlive its records, up to endRecords.
void PostgresTarget::beginRecords(const Table& table)
{
    endRecords();
    table_ = &table;
    kinds_ = kindsOf(table);
    valued_.assign(table.columns.size(), false);
    // Each column has its own scratch text, because the fields of a row are views that must all
    // stay valid until the row is appended.
    texts_.resize(table.columns.size());
    buffer_.clear();
    startCopy();
}

std::vector<PostgresTarget::ColumnKind> PostgresTarget::kindsOf(const Table& table) const
{
    std::vector<ColumnKind> kinds;
    for (const Column& column : table.columns)
        kinds.push_back(kindOf(column));
    // Types changed during the load are laid over the planned ones. They are kept by table name
    // and outlast the COPY, so readBack reads such a column by the type it now has.
    if (const auto retyped = retyped_.find(table.name); retyped != retyped_.end())
        for (const auto& [column, kind] : retyped->second)
            kinds[column] = kind;
    return kinds;
}

// The columns are named in the plan's order, which is the order addRecord puts its fields in.
// retype calls this again to go on with the same table after changing a column.
void PostgresTarget::startCopy()
{
    std::string statement = "COPY " + qualified(table_->name) + " (";
    for (std::size_t i = 0; i < table_->columns.size(); ++i)
        statement += (i == 0 ? "" : ", ") + quoted(table_->columns[i].name);
    copy_ = std::make_unique<PgCopy>(*connection_, statement + ") FROM STDIN");
}

// A column whose type is not that of its values (the version history of an append-only memo
// reads as Long Integer, its values are the JSON of its entries) takes the type of its values,
// text or bytea, as long as it has no value of the other type yet; the change is reported.
bool PostgresTarget::retype(std::size_t column, const StoredValue& value)
{
    if (valued_[column] || (value.kind != StoredValue::Kind::Text && value.kind != StoredValue::Kind::Blob))
        return false;
    const ColumnKind kind = value.kind == StoredValue::Kind::Text ? ColumnKind::Text : ColumnKind::Bytea;
    const Column& target = table_->columns[column];
    copy_->write(buffer_);
    buffer_.clear();
    copy_->finish();
    copy_.reset();
    connection_->execute("ALTER TABLE " + qualified(table_->name) + " ALTER COLUMN " + quoted(target.name) + " TYPE " +
                         (kind == ColumnKind::Text ? kText : kBytea) + " USING NULL");
    kinds_[column] = kind;
    retyped_[table_->name].emplace_back(static_cast<int>(column), kind);
    notKept_.push_back({"type of field " + target.sourceName + " of table " + table_->sourceName,
                        std::string("its values are ") + (kind == ColumnKind::Text ? "text" : "binary data") +
                            ", which its type does not hold: the column is " + (kind == ColumnKind::Text ? "text" : "bytea")});
    startCopy();
    return true;
}

// A text column one of whose values holds a zero character, which PostgreSQL text cannot hold,
// becomes bytea of every value's UTF-8 bytes, the values before it converted by the server: each
// text is kept exactly, and reads back as the same text. Reported.
bool PostgresTarget::keepAsBytes(std::size_t column)
{
    if (kinds_[column] != ColumnKind::Text)
        return false;
    const Column& target = table_->columns[column];
    copy_->write(buffer_);
    buffer_.clear();
    copy_->finish();
    copy_.reset();
    connection_->execute("ALTER TABLE " + qualified(table_->name) + " ALTER COLUMN " + quoted(target.name) + " TYPE " + kBytea +
                         " USING pg_catalog.convert_to(" + quoted(target.name) + ", 'UTF8')");
    kinds_[column] = ColumnKind::TextBytes;
    retyped_[table_->name].emplace_back(static_cast<int>(column), ColumnKind::TextBytes);
    notKept_.push_back({"type of field " + target.sourceName + " of table " + table_->sourceName,
                        "a text holds a zero character, which PostgreSQL text cannot hold: the column is bytea, "
                        "each text as its UTF-8 bytes"});
    startCopy();
    return true;
}

void PostgresTarget::addRecord(std::span<const StoredValue> record)
{
    std::vector<CopyField>& fields = fields_;
    fields.assign(record.size(), std::nullopt);
    for (std::size_t i = 0; i < record.size() && i < kinds_.size(); ++i) {
        const StoredValue& value = record[i];
        if (value.kind == StoredValue::Kind::Null)
            continue;
        std::string_view text;
        Fit fit = fieldText(kinds_[i], value, texts_[i], text);
        if ((fit == Fit::WrongKind && retype(i, value)) || (fit == Fit::Nul && keepAsBytes(i)))
            fit = fieldText(kinds_[i], value, texts_[i], text);
        if (fit != Fit::Yes) {
            const Column& column = table_->columns[i];
            const std::string where = "table '" + table_->sourceName + "', field '" + column.sourceName + "': ";
            if (fit == Fit::Nul)
                throw PostgresError(where + "a text holds a NUL character, which PostgreSQL text cannot hold");
            if (fit == Fit::NoDate)
                throw PostgresError(where + "the date " + std::string(value.bytes) +
                                    " (days since 1899-12-30) has no calendar date in the years 1 to 9999, as a PostgreSQL timestamp needs");
            throw PostgresError(where + "a value that is " + kindName(value.kind) + " does not fit its PostgreSQL column of type " +
                                typeName(column, kinds_[i]));
        }
        valued_[i] = true;
        fields[i] = text;
    }
    appendCopyTextRow(buffer_, fields);
    if (buffer_.size() >= kCopyPiece) {
        copy_->write(buffer_);
        buffer_.clear();
    }
}

// Does nothing when no COPY is open, so beginRecords, complete, readBack and finish can call it
// without asking. The last rows, short of a full piece, are sent here.
void PostgresTarget::endRecords()
{
    if (!copy_)
        return;
    copy_->write(buffer_);
    buffer_.clear();
    copy_->finish();
    copy_.reset();
    table_ = nullptr;
}

// Runs one statement whose failure must not cost the whole conversion: without the savepoint, a
// failed statement would make the server refuse everything after it in the transaction. The
// statement is built inside the try, so a name that quoted rejects is returned as a failure too.
// Exceptions other than PostgresError pass on.
std::optional<PostgresError> PostgresTarget::tryInSavepoint(const std::function<std::string()>& statement)
{
    connection_->execute("SAVEPOINT kova_step");
    try {
        connection_->execute(statement());
    } catch (const PostgresError& e) {
        // Rolling back to a savepoint leaves it in place, so it is released as well; otherwise
        // each failure would leave one more open.
        connection_->execute("ROLLBACK TO SAVEPOINT kova_step; RELEASE SAVEPOINT kova_step");
        return e;
    }
    connection_->execute("RELEASE SAVEPOINT kova_step");
    return std::nullopt;
}

std::vector<NotKept> PostgresTarget::complete(const Plan& plan)
{
    endRecords();
    const auto quote = [&](const std::string& name) { return quoted(name); };
    std::vector<NotKept> notKept = std::move(notKept_);

    // Indexes over text that PostgreSQL cannot take (a btree entry holds at most some 2700
    // bytes, a long memo more) are left out and reported, as is a unique index that records
    // break by PostgreSQL's comparison.
    for (const Table& table : plan.tables)
        for (const Index& index : table.indexes)
            if (const auto failure = tryInSavepoint([&] {
                    return std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quoted(index.name) + " ON " +
                           qualified(table.name) + " (" + columnList(quote, table, index.columns, index.descending) + ')';
                }))
                notKept.push_back({"index " + index.name, failure->message()});

    for (const Table& table : plan.tables)
        for (const Column& column : table.columns)
            if (!column.defaultValue.empty())
                if (const auto failure = tryInSavepoint([&] {
                        return "ALTER TABLE " + qualified(table.name) + " ALTER COLUMN " + quoted(column.name) +
                               " SET DEFAULT " + sql(column.defaultValue);
                    }))
                    notKept.push_back({"default value of field " + column.sourceName + " of table " + table.sourceName,
                                       failure->message()});

    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
        const Table& table = plan.tables[t];
        for (const Check& check : table.checks) {
            const std::string name = constraintNames_[t].claim(check.name);
            if (const auto failure = tryInSavepoint([&] {
                    return "ALTER TABLE " + qualified(table.name) + " ADD CONSTRAINT " + quoted(name) + " CHECK (" +
                           sql(check.condition) + ')';
                }))
                notKept.push_back({"validation rule " + check.rule + " of table " + table.sourceName,
                                   failure->sqlState() == "23514" ? "records of the table break it" : failure->message()});
        }
    }

    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
        const Table& table = plan.tables[t];
        for (const ForeignKey& key : table.foreignKeys) {
            const Table& parent = plan.tables[key.parentTable];
            const std::string name = constraintNames_[t].claim(key.name);
            std::string statement = "ALTER TABLE " + qualified(table.name) + " ADD CONSTRAINT " + quoted(name) +
                                    " FOREIGN KEY (" + columnList(quote, table, key.columns) + ") REFERENCES " +
                                    qualified(parent.name) + " (" + columnList(quote, parent, key.parentColumns) + ')';
            if (key.cascadeUpdates)
                statement += " ON UPDATE CASCADE";
            if (key.cascadeDeletes)
                statement += " ON DELETE CASCADE";
            else if (key.cascadeNull)
                statement += " ON DELETE SET NULL";
            const auto failure = tryInSavepoint([&] { return statement; });
            if (!failure)
                continue;
            if (failure->sqlState() != "23503") {
                notKept.push_back({"relationship " + key.name, failure->message()});
                continue;
            }
            // The records that refer to no record, counted as the foreign key would check them:
            // only those with a value in every one of its fields.
            std::string conditions;
            std::string match;
            for (std::size_t i = 0; i < key.columns.size(); ++i) {
                const std::string child = "c." + quoted(table.columns[key.columns[i]].name);
                conditions += child + " IS NOT NULL AND ";
                match += (i == 0 ? "" : " AND ") + ("p." + quoted(parent.columns[key.parentColumns[i]].name)) + " = " + child;
            }
            const std::vector<PgRow> count =
                connection_->query("SELECT pg_catalog.count(*) FROM " + qualified(table.name) + " c WHERE " + conditions +
                                   "NOT EXISTS (SELECT 1 FROM " + qualified(parent.name) + " p WHERE " + match + ')');
            const std::string records = count.empty() || !count[0][0] ? "some" : *count[0][0];
            notKept.push_back({"relationship " + key.name,
                               records + " records of table " + table.sourceName + " refer to no record of table " + parent.sourceName +
                                   " by PostgreSQL's comparison, which tells case apart where Access does not; "
                                   "it is no foreign key"});
        }
    }

    for (const View& view : plan.views)
        if (const auto failure = tryInSavepoint([&] { return "CREATE VIEW " + qualified(view.name) + " AS " + sql(view.select); }))
            notKept.push_back({"query " + view.query + " as a view", failure->message()});

    for (const KeptProperty& property : plan.properties) {
        if (property.property != "Description")
            continue;
        if (property.value.find('\0') != std::string::npos)
            continue; // reported with the side table's rows
        const std::string on = property.field.empty() ? "TABLE " + qualified(property.table)
                                                      : "COLUMN " + qualified(property.table) + '.' + quoted(property.field);
        connection_->execute("COMMENT ON " + on + " IS " + connection_->quoteLiteral(property.value));
    }

    createSideTables(plan, notKept);
    return notKept;
}

void PostgresTarget::createSideTables(const Plan& plan, std::vector<NotKept>& notKept)
{
    const auto hasNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    connection_->execute("CREATE TABLE " + qualified(kQueriesTable) + " (name " + kText + " NOT NULL, kind " + kText + " NOT NULL, sql " + kText + " NOT NULL)");
    {
        PgCopy copy(*connection_, "COPY " + qualified(kQueriesTable) + " FROM STDIN");
        std::string data;
        for (const SavedQuery& query : plan.queries) {
            if (hasNul(query.name) || hasNul(query.sql)) {
                notKept.push_back({"query " + query.name, "its text holds a NUL character, which PostgreSQL text cannot hold"});
                continue;
            }
            const CopyField fields[] = {query.name, query.kind, query.sql};
            appendCopyTextRow(data, fields);
        }
        copy.write(data);
        copy.finish();
    }
    connection_->execute("CREATE TABLE " + qualified(kPropertiesTable) +
                         " (table_name " + kText + " NOT NULL, field_name " + kText + ", property " + kText + " NOT NULL, value " + kText +
                         " NOT NULL)");
    PgCopy copy(*connection_, "COPY " + qualified(kPropertiesTable) + " FROM STDIN");
    std::string data;
    for (const KeptProperty& kept : plan.properties) {
        if (hasNul(kept.value)) {
            notKept.push_back({kept.property + " of table " + kept.table + (kept.field.empty() ? "" : " field " + kept.field),
                               "it holds a NUL character, which PostgreSQL text cannot hold"});
            continue;
        }
        const CopyField fields[] = {kept.table, kept.field.empty() ? CopyField() : CopyField(kept.field), kept.property,
                                    kept.value};
        appendCopyTextRow(data, fields);
    }
    copy.write(data);
    copy.finish();
}

// Reads the rows inside the same transaction, so it sees the load before it is committed. The
// SELECT has no ORDER BY, so the rows may come in any order.
void PostgresTarget::readBack(const Table& table, const RecordReader& read)
{
    endRecords();
    const std::vector<ColumnKind> kinds = kindsOf(table);
    std::string statement = "SELECT ";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        statement += (i == 0 ? "" : ", ") + quoted(table.columns[i].name);
    // One record serves for every row, and its texts may point into the row's memory, so `read`
    // must copy what it wants to keep past its return.
    std::vector<StoredValue> record(table.columns.size());
    copyOut(*connection_, statement + " FROM " + qualified(table.name), [&](CopyRowView row) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i >= row.size() || !row[i])
                record[i].kind = StoredValue::Kind::Null;
            else
                readValue(kinds[i], *row[i], record[i]);
        }
        read(record);
    });
}

// Until this commit other sessions see nothing of the schema. commit raises PostgresError and
// rolls back if a statement failed in the transaction and was not undone to a savepoint.
void PostgresTarget::finish()
{
    endRecords();
    transaction_->commit();
}

} // namespace kova::convert
