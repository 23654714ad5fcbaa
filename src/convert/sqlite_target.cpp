#include "convert/sqlite_target.h"

#include "platform/files/own_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <tuple>
#include <vector>

namespace kova::convert {
namespace {

// The page cache, in KiB (a negative cache_size): small and fixed, whatever the database's size.
constexpr int kCacheKiB = 4096;

// Tables whose objects SQLite knows at once (sqlite_schema_window.h): each statement costs as
// much as a schema of this many tables, and every batch moves their rows twice.
constexpr std::size_t kSchemaBatch = 256;

// `items` in batches of kSchemaBatch, each handed to `each` once `window` shows the tables that
// the batch needs to see (`names(item, out)` adds them).
template <typename Item, typename Names, typename Each>
void inBatches(SchemaWindow& window, const std::vector<const Item*>& items, const Names& names, const Each& each)
{
    for (std::size_t first = 0; first < items.size(); first += kSchemaBatch) {
        const std::vector<const Item*> batch(items.begin() + static_cast<std::ptrdiff_t>(first),
                                             items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), first + kSchemaBatch)));
        std::vector<std::string> tables;
        for (const Item* item : batch)
            names(*item, tables);
        window.show(tables);
        each(batch);
    }
}

// The name of the table itself, for a batch that needs to see its tables alone.
void tableName(const Table& table, std::vector<std::string>& names)
{
    names.push_back(table.name);
}

// `name` as a quoted SQLite identifier, quoted by SQLite itself.
std::string quoted(const std::string& name)
{
    // c_str() would end at the zero character, so the name would be cut without notice and could
    // match another one.
    if (name.find('\0') != std::string::npos)
        throw files::FileError("the name '" + name + "' holds a zero character, which SQLite names cannot");
    // %w doubles each double quote inside the name: a"b comes out as "a""b".
    char* text = sqlite3_mprintf("\"%w\"", name.c_str());
    if (!text)
        throw std::bad_alloc();
    std::string result(text);
    sqlite3_free(text);
    return result;
}

// SQL made of tokens in SQLite's form: names quoted as identifiers and text as literals by SQLite
// itself, words and checked numbers as they are.
std::string rendered(const SqlText& sql)
{
    // Spaces go between tokens except before ".", ")" and "," and after "." and "(". The tokens (
    // T . x > 0 ), with T and x as names, come out as ("T"."x" > 0).
    std::string out;
    bool space = false;
    for (const SqlToken& token : sql) {
        const bool tight = token.kind == SqlToken::Kind::Word && (token.text == "." || token.text == ")" || token.text == ",");
        if (space && !tight)
            out += ' ';
        switch (token.kind) {
        case SqlToken::Kind::Name:
            out += quoted(token.text);
            break;
        case SqlToken::Kind::Text: {
            if (token.text.find('\0') != std::string::npos)
                throw files::FileError("a text in Access's SQL holds a zero character, which SQLite's SQL text cannot");
            // %Q adds the single quotes itself and doubles those inside: it's becomes 'it''s'.
            char* text = sqlite3_mprintf("%Q", token.text.c_str());
            if (!text)
                throw std::bad_alloc();
            out += text;
            sqlite3_free(text);
            break;
        }
        default:
            out += token.text;
            break;
        }
        space = !(token.kind == SqlToken::Kind::Word && (token.text == "." || token.text == "("));
    }
    return out;
}

// The declared type sets a column's affinity, not a strict type: a REAL column turns the integer 3
// into 3.0, but text that is no number stays text.
const char* declaredType(Storage storage)
{
    switch (storage) {
    case Storage::Integer: return "INTEGER";
    case Storage::Real: return "REAL";
    case Storage::Blob: return "BLOB";
    default: return "TEXT";
    }
}

// `columns` holds positions in table.columns. `descending` may be shorter or empty, and what it
// lacks counts as ascending: columns {2, 0} with descending {true} gives the third column with
// DESC, then the first without.
std::string columnList(const Table& table, const std::vector<int>& columns, const std::vector<bool>& descending)
{
    std::string list;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            list += ", ";
        list += quoted(table.columns[columns[i]].name);
        if (i < descending.size() && descending[i])
            list += " DESC";
    }
    return list;
}

// The CREATE TABLE of `table` named `name`, with its checks where `keep` (one per check) says so.
std::string createTable(const Plan& plan, const Table& table, const std::string& name, const std::vector<bool>& keep)
{
    std::string sql = "CREATE TABLE " + quoted(name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& column = table.columns[i];
        if (i > 0)
            sql += ", ";
        sql += quoted(column.name) + ' ' + declaredType(column.storage);
        if (column.notNull)
            sql += " NOT NULL";
        // SQLite takes a general expression as a default only inside parentheses.
        if (!column.defaultValue.empty())
            sql += " DEFAULT (" + rendered(column.defaultValue) + ')';
    }
    if (!table.primaryKey.empty())
        sql += ", PRIMARY KEY (" + columnList(table, table.primaryKey, table.primaryKeyDescending) + ')';
    for (const ForeignKey& key : table.foreignKeys) {
        // The parent may stand later in the plan: SQLite does not look for it when the child table
        // is created.
        const Table& parent = plan.tables[key.parentTable];
        sql += ", CONSTRAINT " + quoted(key.name) + " FOREIGN KEY (" + columnList(table, key.columns, {}) +
               ") REFERENCES " + quoted(parent.name) + " (" + columnList(parent, key.parentColumns, {}) + ')';
        if (key.cascadeUpdates)
            sql += " ON UPDATE CASCADE";
        // SQLite takes one action for a delete, so when both flags are set the cascade wins over
        // SET NULL.
        if (key.cascadeDeletes)
            sql += " ON DELETE CASCADE";
        else if (key.cascadeNull)
            sql += " ON DELETE SET NULL";
    }
    // `keep` is read at each check's position, so it needs at least as many entries as the table
    // has checks.
    for (std::size_t i = 0; i < table.checks.size(); ++i)
        if (keep[i])
            sql += ", CONSTRAINT " + quoted(table.checks[i].name) + " CHECK (" + rendered(table.checks[i].condition) + ')';
    if (table.columns.empty()) // SQLite has no table without columns; Access cannot make one either
        throw files::FileError("table '" + table.sourceName + "' has no fields");
    return sql + ')';
}

// A bare "out.db" has an empty parent path; without the "." the path built from it would begin
// with "/" and lead to the root folder.
std::string folderOf(const std::filesystem::path& target)
{
    const std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

} // namespace

SqliteTarget::SqliteTarget(const std::filesystem::path& target, bool keepPrivate)
    : target_(target), file_(target, true)
{
    std::error_code ec;
    if (std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found)
        throw files::FileError("'" + target.string() + "' exists already; the conversion makes a new file only");
    if (file_.error() != 0)
        throw files::FileError("cannot create a new file beside '" + target.string() + "': " + std::strerror(file_.error()));
    file_.keepExisting();
    if (keepPrivate)
        file_.keepPrivate();
    const std::string path = folderOf(target) + '/' + file_.temporaryName();
    // One thread uses the connection: SQLite's own locks around each call are not needed.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        fail("opening the new file");
    // A quoted name that names nothing is an error, never taken as a string instead.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The file is new and removed whole after any failure: it needs no journal for a rollback.
    execute("PRAGMA journal_mode = OFF");
    execute("PRAGMA synchronous = OFF");
    execute("PRAGMA locking_mode = EXCLUSIVE");
    execute("PRAGMA cache_size = -" + std::to_string(kCacheKiB));
    window_ = std::make_unique<SchemaWindow>(db_, [this](const std::string& doing) { fail(doing); });
}

// Both calls accept null, which is what finish() leaves behind. Members are destroyed after this
// body, so the connection is closed before file_ goes.
SqliteTarget::~SqliteTarget()
{
    sqlite3_finalize(insert_);
    sqlite3_close_v2(db_);
}

// SQLite's message, and the system's reason behind it when there is one ("disk I/O error: File
// too large").
std::string SqliteTarget::reason() const
{
    // sqlite3_open_v2 leaves a null handle when it has no memory for the connection.
    if (!db_)
        return "out of memory";
    std::string text = sqlite3_errmsg(db_);
    if (const int err = sqlite3_system_errno(db_); err != 0)
        text += std::string(": ") + std::strerror(err);
    return text;
}

// reason() reads the connection's latest error, so call this before another SQLite call can
// replace it.
void SqliteTarget::fail(const std::string& doing)
{
    throw files::FileError("cannot write '" + target_.string() + "': " + doing + ": " + reason());
}

void SqliteTarget::execute(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // This copy of the message is dropped because reason() gives the connection's message with
        // the system's error added.
        sqlite3_free(error);
        throw files::FileError("cannot write '" + target_.string() + "': " + reason());
    }
}

// The caller owns the statement and must finalize it. Only the first statement in `sql` is
// compiled; the rest would be ignored.
sqlite3_stmt* SqliteTarget::prepare(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        fail("preparing a statement");
    return statement;
}

void SqliteTarget::createTables(const Plan& plan)
{
    plan_ = &plan;
    execute("BEGIN");
    for (std::size_t i = 0; i < plan.tables.size(); ++i) {
        if (i % kSchemaBatch == 0)
            window_->show({});
        const Table& table = plan.tables[i];
        execute(createTable(plan, table, table.name, std::vector<bool>(table.checks.size(), true)));
    }
    window_->show({});
    // Access keeps records that break a rule made after them: the load takes them, and complete()
    // counts them.
    execute("PRAGMA ignore_check_constraints = ON");
}

// Shows the batch of the plan's tables that `table` begins, unless it is shown already: the
// records come, and are read back, table after table in the plan's order.
void SqliteTarget::showBatchOf(const Table& table)
{
    if (window_->shows(table.name))
        return;
    std::vector<std::string> names{table.name};
    if (plan_ && !plan_->tables.empty() && &table >= &plan_->tables.front() && &table <= &plan_->tables.back())
        for (auto i = static_cast<std::size_t>(&table - plan_->tables.data()) + 1;
             i < plan_->tables.size() && names.size() < kSchemaBatch; ++i)
            names.push_back(plan_->tables[i].name);
    window_->show(names);
}

void SqliteTarget::beginRecords(const Table& table)
{
    sqlite3_finalize(std::exchange(insert_, nullptr));
    showBatchOf(table);
    std::string sql = "INSERT INTO " + quoted(table.name) + " VALUES (";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        sql += i == 0 ? "?" : ", ?";
    insert_ = prepare(sql + ')');
}

// Runs insert_, whichever table it was last prepared for. Text and blobs are bound as
// SQLITE_STATIC, without a copy, so their bytes must stay in place until sqlite3_step returns;
// here that is within the same call.
void SqliteTarget::addRecord(std::span<const StoredValue> record)
{
    for (std::size_t i = 0; i < record.size(); ++i) {
        const StoredValue& value = record[i];
        // SQLite numbers parameters from 1.
        const int slot = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        switch (value.kind) {
        case StoredValue::Kind::Null:
            rc = sqlite3_bind_null(insert_, slot);
            break;
        case StoredValue::Kind::Integer:
            rc = sqlite3_bind_int64(insert_, slot, value.integer);
            break;
        case StoredValue::Kind::Real:
            rc = sqlite3_bind_double(insert_, slot, value.real);
            break;
        case StoredValue::Kind::Text:
            // A pointer that is never null: SQLite binds a null pointer as Null, not as "".
            rc = sqlite3_bind_text64(insert_, slot, value.bytes.empty() ? "" : value.bytes.data(),
                                     value.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
        case StoredValue::Kind::Blob:
            // As with text, a null pointer would be stored as Null; a zeroblob of length 0 stays
            // an empty blob.
            rc = value.bytes.empty() ? sqlite3_bind_zeroblob(insert_, slot, 0)
                                     : sqlite3_bind_blob64(insert_, slot, value.bytes.data(), value.bytes.size(), SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            fail("binding a value");
    }
    if (sqlite3_step(insert_) != SQLITE_DONE)
        fail("inserting a record");
    // Makes the statement ready for the next record but keeps its bindings: a record with fewer
    // values than columns would repeat the last ones of the record before.
    sqlite3_reset(insert_);
}

std::int64_t SqliteTarget::count(const std::string& sql)
{
    sqlite3_stmt* statement = prepare(sql);
    const int rc = sqlite3_step(statement);
    const std::int64_t result = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW)
        fail("counting");
    return result;
}

// The records that break each check, counted; a table with a broken check is made again without
// it (a new table with the records, the old one dropped, the new one renamed: SQLite's own way
// of changing a table), so that the file keeps no constraint that its records break.
std::vector<NotKept> SqliteTarget::brokenChecks(const Plan& plan)
{
    std::vector<NotKept> broken;
    std::vector<const Table*> checked;
    for (const Table& table : plan.tables)
        if (!table.checks.empty())
            checked.push_back(&table);
    inBatches(*window_, checked, tableName, [&](const std::vector<const Table*>& batch) {
        for (const Table* table : batch)
            rebuildBroken(plan, *table, broken);
    });
    execute("PRAGMA ignore_check_constraints = OFF");
    return broken;
}

// The checks of `table` that its records break, counted into `broken`; the table made again
// without them.
void SqliteTarget::rebuildBroken(const Plan& plan, const Table& table, std::vector<NotKept>& broken)
{
    std::vector<bool> keep(table.checks.size(), true);
    for (std::size_t i = 0; i < table.checks.size(); ++i) {
        const Check& check = table.checks[i];
        const std::int64_t breaking =
            count("SELECT count(*) FROM " + quoted(table.name) + " WHERE NOT (" + rendered(check.condition) + ')');
        if (breaking == 0)
            continue;
        keep[i] = false;
        broken.push_back({"validation rule " + check.rule + " of table " + table.name,
                          std::to_string(breaking) + " records break it (Access keeps records made before a rule); "
                          "the table has no CHECK for it and its text is kept in " + std::string(kPropertiesTable)});
    }
    if (std::all_of(keep.begin(), keep.end(), [](bool kept) { return kept; }))
        return;
    std::string free = table.name + "_rebuilt";
    for (int n = 2; window_->taken(free); ++n)
        free = table.name + "_rebuilt_" + std::to_string(n);
    const std::string& rebuilt = free;
    execute(createTable(plan, table, rebuilt, keep));
    execute("INSERT INTO " + quoted(rebuilt) + " SELECT * FROM " + quoted(table.name));
    execute("DROP TABLE " + quoted(table.name));
    execute("ALTER TABLE " + quoted(rebuilt) + " RENAME TO " + quoted(table.name));
}

// The views, in batches with the tables that they name; one that SQLite refuses, or cannot read
// from, is reported and left out.
void SqliteTarget::createViews(const Plan& plan, std::vector<NotKept>& notKept)
{
    std::vector<const View*> views;
    for (const View& view : plan.views)
        views.push_back(&view);
    // Every name in a view's SQL, of tables and of columns alike: those that name no table show nothing.
    const auto named = [](const View& view, std::vector<std::string>& names) {
        for (const SqlToken& token : view.select)
            if (token.kind == SqlToken::Kind::Name)
                names.push_back(token.text);
    };
    inBatches(*window_, views, named, [&](const std::vector<const View*>& batch) {
        for (const View* view : batch) {
            const std::string name = quoted(view->name);
            char* error = nullptr;
            bool made = sqlite3_exec(db_, ("CREATE VIEW " + name + " AS " + rendered(view->select)).c_str(), nullptr, nullptr, &error) == SQLITE_OK;
            sqlite3_free(error);
            sqlite3_stmt* select = nullptr;
            if (made && sqlite3_prepare_v2(db_, ("SELECT * FROM " + name).c_str(), -1, &select, nullptr) != SQLITE_OK) {
                made = false;
                const std::string why = reason();
                execute("DROP VIEW " + name);
                notKept.push_back({"query " + view->query, "kept as Access SQL in " + std::string(kQueriesTable) + " only: SQLite cannot read the view: " + why});
            } else if (!made) {
                notKept.push_back({"query " + view->query, "kept as Access SQL in " + std::string(kQueriesTable) + " only: SQLite refuses the view: " + reason()});
            }
            sqlite3_finalize(select);
        }
    });
}

// The foreign keys that records break, by SQLite's comparison: the tables of a batch with their
// parents shown, each table checked alone, all of them reported in the order of a check of the
// whole file (by table, then parent).
std::vector<NotKept> SqliteTarget::brokenForeignKeys(const Plan& plan)
{
    std::vector<const Table*> referring;
    for (const Table& table : plan.tables)
        if (!table.foreignKeys.empty())
            referring.push_back(&table);
    const auto named = [&](const Table& table, std::vector<std::string>& names) {
        names.push_back(table.name);
        for (const ForeignKey& key : table.foreignKeys)
            names.push_back(plan.tables[key.parentTable].name);
    };
    struct Broken {
        std::string table, parent;
        std::int64_t records;
    };
    std::vector<Broken> found;
    inBatches(*window_, referring, named, [&](const std::vector<const Table*>& batch) {
        sqlite3_stmt* check = prepare("SELECT \"table\", parent, count(*) FROM pragma_foreign_key_check(?) GROUP BY 1, 2");
        for (const Table* table : batch) {
            int rc = sqlite3_bind_text64(check, 1, table->name.data(), table->name.size(), SQLITE_STATIC, SQLITE_UTF8);
            while (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW) {
                const auto text = [&](int column) {
                    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(check, column));
                    return std::string(value ? value : "");
                };
                found.push_back({text(0), text(1), sqlite3_column_int64(check, 2)});
                rc = SQLITE_OK;
            }
            sqlite3_reset(check);
            if (rc != SQLITE_DONE) {
                sqlite3_finalize(check);
                fail("checking the foreign keys");
            }
        }
        sqlite3_finalize(check);
    });
    std::stable_sort(found.begin(), found.end(), [](const Broken& a, const Broken& b) {
        return std::tie(a.table, a.parent) < std::tie(b.table, b.parent);
    });
    std::vector<NotKept> broken;
    for (const Broken& key : found)
        broken.push_back({"foreign key of table " + key.table + " to table " + key.parent,
                          std::to_string(key.records) +
                              " records refer to no record by SQLite's comparison, which tells case apart where Access does not"});
    return broken;
}

std::vector<NotKept> SqliteTarget::complete(const Plan& plan)
{
    sqlite3_finalize(std::exchange(insert_, nullptr));
    std::vector<NotKept> broken = brokenChecks(plan);
    std::vector<const Table*> indexed;
    for (const Table& table : plan.tables)
        if (!table.indexes.empty())
            indexed.push_back(&table);
    inBatches(*window_, indexed, tableName, [&](const std::vector<const Table*>& batch) {
        for (const Table* table : batch)
            for (const Index& index : table->indexes)
                execute(std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quoted(index.name) + " ON " +
                        quoted(table->name) + " (" + columnList(*table, index.columns, index.descending) + ')');
    });

    window_->show({});
    execute("CREATE TABLE " + quoted(kQueriesTable) + " (name TEXT NOT NULL, kind TEXT NOT NULL, sql TEXT NOT NULL)");
    insert_ = prepare("INSERT INTO " + quoted(kQueriesTable) + " VALUES (?, ?, ?)");
    StoredValue values[3];
    for (const SavedQuery& query : plan.queries) {
        for (StoredValue& value : values)
            value.kind = StoredValue::Kind::Text;
        values[0].bytes = query.name;
        values[1].bytes = query.kind;
        values[2].bytes = query.sql;
        addRecord(values);
    }
    sqlite3_finalize(std::exchange(insert_, nullptr));

    execute("CREATE TABLE " + quoted(kPropertiesTable) +
            " (table_name TEXT NOT NULL, field_name TEXT, property TEXT NOT NULL, value TEXT NOT NULL)");
    insert_ = prepare("INSERT INTO " + quoted(kPropertiesTable) + " VALUES (?, ?, ?, ?)");
    StoredValue property[4];
    for (const KeptProperty& kept : plan.properties) {
        for (StoredValue& value : property)
            value.kind = StoredValue::Kind::Text;
        property[0].bytes = kept.table;
        property[1].bytes = kept.field;
        if (kept.field.empty())
            property[1].kind = StoredValue::Kind::Null;
        property[2].bytes = kept.property;
        property[3].bytes = kept.value;
        addRecord(property);
    }
    sqlite3_finalize(std::exchange(insert_, nullptr));
    createViews(plan, broken);
    execute("COMMIT");

    for (NotKept& key : brokenForeignKeys(plan))
        broken.push_back(std::move(key));
    return broken;
}

void SqliteTarget::readBack(const Table& table, const RecordReader& read)
{
    showBatchOf(table);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        sql += (i == 0 ? "" : ", ") + quoted(table.columns[i].name);
    sqlite3_stmt* select = prepare(sql + " FROM " + quoted(table.name));
    std::vector<StoredValue> record(table.columns.size());
    int rc = SQLITE_ROW;
    try {
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            for (std::size_t i = 0; i < record.size(); ++i) {
                StoredValue& value = record[i];
                const int column = static_cast<int>(i);
                switch (sqlite3_column_type(select, column)) {
                case SQLITE_INTEGER:
                    value.kind = StoredValue::Kind::Integer;
                    value.integer = sqlite3_column_int64(select, column);
                    break;
                case SQLITE_FLOAT:
                    value.kind = StoredValue::Kind::Real;
                    value.real = sqlite3_column_double(select, column);
                    break;
                case SQLITE_TEXT: {
                    value.kind = StoredValue::Kind::Text;
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
                    value.bytes = std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
                    break;
                }
                case SQLITE_BLOB: {
                    value.kind = StoredValue::Kind::Blob;
                    const auto* blob = static_cast<const char*>(sqlite3_column_blob(select, column));
                    value.bytes = std::string_view(blob ? blob : "", static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
                    break;
                }
                default:
                    value.kind = StoredValue::Kind::Null;
                    break;
                }
            }
            read(record);
        }
    } catch (...) {
        sqlite3_finalize(select);
        throw;
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE)
        fail("reading table '" + table.name + "' back");
}

void SqliteTarget::finish()
{
    sqlite3_finalize(std::exchange(insert_, nullptr));
    window_->restore();
    if (sqlite3_close(std::exchange(db_, nullptr)) != SQLITE_OK)
        throw files::FileError("cannot write '" + target_.string() + "': closing the file failed");
    if (const int err = file_.commit(); err != 0)
        throw files::FileError(err == EEXIST ? "'" + target_.string() + "' was made by someone else during the conversion; it is left as it is"
                                             : "cannot write '" + target_.string() + "': " + std::strerror(err));
}

} // namespace kova::convert
