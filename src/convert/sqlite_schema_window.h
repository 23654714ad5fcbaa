#pragma once
// The schema of a SQLite file of many tables, kept small while the file is made. SQLite's own work
// grows with the schema it knows: a statement that changes the schema finds the new object's rows
// among all of sqlite_schema's and clears a cache of the foreign keys of every table
// (sqlite3FkClearTriggerCache), and a table is found by its name in a hash table of at most 64
// buckets (the library's limit on one allocation), a list of a 64th of the tables each. Made one
// statement after the other, 56,000 tables took minutes, each one costing as much as all before it.
//
// So sqlite_schema holds the objects of a few tables at a time, those shown; the rows of the others
// wait in an attached temporary database ("aside", which SQLite removes, and which no unqualified
// name reaches before a table of the file), in the order they were made. restore() gives every row
// back in that order: the same names, SQL and order as the statements one after the other leave,
// only the root pages may differ. The rows move with PRAGMA writable_schema, after which SQLite
// reads the shown schema again (PRAGMA writable_schema = RESET).

#include <functional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace kova::convert {

class SchemaWindow {
public:
    // Raises what `fail` raises, given what was being done, when a statement fails.
    using Fail = std::function<void(const std::string& doing)>;

    // Attaches the aside database to `db`, outside any transaction.
    SchemaWindow(sqlite3* db, Fail fail);

    // Shows the objects of the tables and views named `tables` (their own rows and those of their
    // indexes), every other row set aside; objects made since the last call are kept, after those
    // made before. Names the file does not have show nothing.
    void show(const std::vector<std::string>& tables);
    // Whether `table` is among the names of the last show().
    bool shows(const std::string& table) const { return shown_.contains(table); }
    // Whether an object of the file, shown or aside, is named `name` without regard to the case of
    // ASCII letters, as SQLite compares names.
    bool taken(const std::string& name);
    // Puts every row set aside back into sqlite_schema, in the order the objects were made.
    void restore();

private:
    void execute(const char* sql, const char* doing);
    void setAside();

    sqlite3* db_;
    Fail fail_;
    std::set<std::string> shown_;
};

} // namespace kova::convert
