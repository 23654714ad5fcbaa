/*
 * Moves schema rows between sqlite_schema and the aside table with plain SQL, so that SQLite
 * parses only the objects in use. Each move starts with setAside(), which brings the aside table
 * up to date and empties sqlite_schema; show() then copies the chosen rows back under their old
 * rowids, and restore() copies all of them. The `shown` column in the aside table tells the next
 * setAside() which rows to compare, while the set `shown_` only remembers the names last asked
 * for.
 */
#include "convert/sqlite_schema_window.h"

#include <sqlite3.h>

namespace kova::convert {

SchemaWindow::SchemaWindow(sqlite3* db, Fail fail) : db_(db), fail_(std::move(fail))
{
    // A library built to be defensive by default refuses writable_schema: this connection moves
    // rows of its own new file, and asks for it.
    if (sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr) != SQLITE_OK)
        fail_("allowing the schema to be written");
    execute("ATTACH DATABASE '' AS aside", "attaching a temporary database");
    execute("PRAGMA aside.journal_mode = OFF", "setting up the temporary database");
    // seq: the order the objects were made in; shown: the row is in sqlite_schema too, at rowid seq.
    execute("CREATE TABLE aside.objects (seq INTEGER PRIMARY KEY, type TEXT, name TEXT, tbl_name TEXT, "
            "rootpage INTEGER, sql TEXT, shown INTEGER NOT NULL DEFAULT 0)",
            "setting up the temporary database");
    // One index for each lookup: names without regard to case for taken(), tbl_name for the
    // marking in show(), and the few shown rows for setAside(), so none of them scans every
    // object.
    execute("CREATE INDEX aside.objects_by_name ON objects (name COLLATE NOCASE)", "setting up the temporary database");
    execute("CREATE INDEX aside.objects_by_table ON objects (tbl_name)", "setting up the temporary database");
    execute("CREATE INDEX aside.objects_shown ON objects (shown) WHERE shown = 1", "setting up the temporary database");
}

// Relies on `fail_` to throw: the callers run their next statement without a check of their own.
void SchemaWindow::execute(const char* sql, const char* doing)
{
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail_(doing);
}

// Every row of sqlite_schema into the aside database: a shown row as it is now (in its place, or
// after all others when it was made again under its name), a new one after all others; then
// sqlite_schema is empty.
void SchemaWindow::setAside()
{
    const char* doing = "setting the schema aside";
    execute("PRAGMA writable_schema = ON", doing);
    // Rowid and name must both agree. A shown object that was dropped, or made again at another
    // rowid, matches nothing and keeps shown = 1, which is what the next statement deletes by.
    execute("UPDATE aside.objects AS o SET type = s.type, tbl_name = s.tbl_name, rootpage = s.rootpage, sql = s.sql, "
            "shown = 0 FROM main.sqlite_schema AS s WHERE o.shown = 1 AND s.rowid = o.seq AND s.name = o.name",
            doing);
    execute("DELETE FROM aside.objects WHERE shown = 1", doing); // dropped, or made again
    // The rowid alone would not do: after an empty show() new objects count from rowid 1 again,
    // though seq 1 may belong to an older table. The name tells them apart, and the new row gets a
    // seq after the highest one.
    execute("INSERT INTO aside.objects (type, name, tbl_name, rootpage, sql) "
            "SELECT type, name, tbl_name, rootpage, sql FROM main.sqlite_schema AS s "
            "WHERE NOT EXISTS (SELECT 1 FROM aside.objects AS o WHERE o.seq = s.rowid AND o.name = s.name) ORDER BY s.rowid",
            doing);
    // Last of the moves, since the update and the insert both read from sqlite_schema.
    execute("DELETE FROM main.sqlite_schema", doing);
    execute("PRAGMA writable_schema = RESET", doing);
}

void SchemaWindow::show(const std::vector<std::string>& tables)
{
    setAside();
    shown_.clear();
    if (tables.empty())
        return;
    const char* doing = "bringing tables back into the schema";
    execute("PRAGMA writable_schema = ON", doing);
    sqlite3_stmt* mark = nullptr;
    // An index row carries its table's name in tbl_name, and a table or view its own, so one match
    // marks a table with its indexes.
    if (sqlite3_prepare_v2(db_, "UPDATE aside.objects SET shown = 1 WHERE tbl_name = ?", -1, &mark, nullptr) != SQLITE_OK)
        fail_(doing);
    for (const std::string& table : tables) {
        // A view's SQL can name the same table several times; marking it once is enough.
        if (!shown_.insert(table).second)
            continue;
        if (sqlite3_bind_text64(mark, 1, table.data(), table.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK ||
            sqlite3_step(mark) != SQLITE_DONE) {
            sqlite3_finalize(mark);
            fail_(doing);
        }
        // SQLite refuses to bind to a statement that has been stepped and not reset.
        sqlite3_reset(mark);
    }
    sqlite3_finalize(mark);
    // Writing seq as the rowid is what lets the next setAside() recognise these rows.
    execute("INSERT INTO main.sqlite_schema (rowid, type, name, tbl_name, rootpage, sql) "
            "SELECT seq, type, name, tbl_name, rootpage, sql FROM aside.objects WHERE shown = 1 ORDER BY seq",
            doing);
    execute("PRAGMA writable_schema = RESET", doing);
}

bool SchemaWindow::taken(const std::string& name)
{
    sqlite3_stmt* find = nullptr;
    const char* doing = "looking for a free name";
    // Both places are searched because an object made since the last show() is in sqlite_schema
    // only.
    if (sqlite3_prepare_v2(db_,
                           "SELECT EXISTS (SELECT 1 FROM aside.objects WHERE name = ?1 COLLATE NOCASE) "
                           "OR EXISTS (SELECT 1 FROM main.sqlite_schema WHERE name = ?1 COLLATE NOCASE)",
                           -1, &find, nullptr) != SQLITE_OK)
        fail_(doing);
    const bool bound = sqlite3_bind_text64(find, 1, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
    const int rc = bound ? sqlite3_step(find) : SQLITE_ERROR;
    const bool result = rc == SQLITE_ROW && sqlite3_column_int(find, 0) != 0;
    // Finalized before the failure is raised, so the statement is released on either path;
    // `result` was read beforehand.
    sqlite3_finalize(find);
    if (rc != SQLITE_ROW)
        fail_(doing);
    return result;
}

void SchemaWindow::restore()
{
    setAside();
    shown_.clear();
    const char* doing = "restoring the schema";
    execute("PRAGMA writable_schema = ON", doing);
    // No rowid is given, so SQLite numbers the rows afresh in the emptied table: seq 1, 2, 4
    // become rowids 1, 2, 3.
    execute("INSERT INTO main.sqlite_schema (type, name, tbl_name, rootpage, sql) "
            "SELECT type, name, tbl_name, rootpage, sql FROM aside.objects ORDER BY seq",
            doing);
    // With nothing left aside, a later setAside() would take every row as new instead of matching
    // old numbers.
    execute("DELETE FROM aside.objects", doing);
    execute("PRAGMA writable_schema = RESET", doing);
}

} // namespace kova::convert
