#pragma once
// A SQLite file that a test reads through SQLite's own library: each row of a query as text.

#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace kova::convert::test {

class SqliteFile {
public:
    explicit SqliteFile(const std::filesystem::path& path); // read-only
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // The rows of `sql`, each value as SQLite's text of it ("NULL" for Null), joined by "|".
    std::vector<std::string> rows(const std::string& sql) const;

    struct Value {
        int type = 0; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
        long long integer = 0;
        double real = 0;
        std::string bytes; // text or blob
    };
    // The rows of `sql` with their values as stored.
    std::vector<std::vector<Value>> values(const std::string& sql) const;

private:
    sqlite3* db_ = nullptr;
};

} // namespace kova::convert::test
