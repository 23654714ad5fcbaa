/*
 * Opens a SQLite database read-only and runs SQL against it for tests. One connection lasts as
 * long as the object; values() steps through a statement and copies out each field, and rows()
 * turns that result into lines of text. Failures are thrown as std::runtime_error.
 */
#include "sqlite_file.h"

#include <sqlite3.h>

#include <stdexcept>

namespace kova::convert::test {

// Without the create flag a missing file is an error, not a new empty database.
SqliteFile::SqliteFile(const std::filesystem::path& path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path.string());
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(db_);
}

std::vector<std::vector<SqliteFile::Value>> SqliteFile::values(const std::string& sql) const
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    std::vector<std::vector<Value>> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<Value> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            Value value;
            // Read first: the typed reads below may convert the field, after which SQLite leaves
            // its type undefined.
            value.type = sqlite3_column_type(statement, i);
            value.integer = sqlite3_column_int64(statement, i);
            value.real = sqlite3_column_double(statement, i);
            if (value.type == SQLITE_BLOB) {
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, i));
                // An empty blob comes back as a null pointer with length 0.
                value.bytes.assign(blob ? blob : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
            } else if (value.type != SQLITE_NULL) {
                // Numbers get their text form too, which rows() uses. The length is asked after
                // the text, so it counts the UTF-8 bytes.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                value.bytes.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
            }
            row.push_back(std::move(value));
        }
        rows.push_back(std::move(row));
    }
    // Copied before the statement is finalized, which must happen before the throw.
    const std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    if (!error.empty())
        throw std::runtime_error(sql + ": " + error);
    return rows;
}

// Joins fields with bars: 1, Null and 'a' give 1|NULL|a.
std::vector<std::string> SqliteFile::rows(const std::string& sql) const
{
    std::vector<std::string> rows;
    for (const std::vector<Value>& row : values(sql)) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                line += '|';
            line += row[i].type == SQLITE_NULL ? "NULL" : row[i].bytes;
        }
        rows.push_back(line);
    }
    return rows;
}

} // namespace kova::convert::test
