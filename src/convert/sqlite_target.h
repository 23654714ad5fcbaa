#pragma once
// The SQLite target: a new database file beside the target path that takes its name only when
// the conversion is complete (files::AtomicFile, which also removes it when a signal ends the
// program). An existing file at the target is an error, before and at the rename.
//
// Storage (stored_value.h): INTEGER columns for whole numbers and Yes/No, REAL for Single and
// Double, TEXT for Currency and Decimal (exact decimal text: a REAL or NUMERIC column would
// round them to 15-17 digits), dates, GUIDs, text and the JSON of attachments and multi-value
// fields, BLOB for binary. Primary keys and foreign keys (with ON UPDATE / ON DELETE CASCADE or
// SET NULL) are in the table definitions; the other indexes are made after the records, with
// their columns' order and direction. Defaults and checks are in the table definitions; the
// records load with the checks off (Access keeps records made before a rule), and a table whose
// records break a check is made again without it, reported. Views come last; one that SQLite
// refuses is reported and left out. Every name is quoted by SQLite's own "%w"; every value is
// a bound parameter. The whole load is one transaction; the page cache is a few MB whatever the
// size of the database. The schema that SQLite knows holds a few hundred tables at a time
// (sqlite_schema_window.h), so that each statement costs the same however many tables there are.

#include "convert/sqlite_schema_window.h"
#include "convert/target.h"
#include "platform/files/atomic_file.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace kova::convert {

class SqliteTarget : public Target {
public:
    // Raises files::FileError when a file is at `target` or the folder takes no new file.
    // `keepPrivate`: the new file is readable by its owner only (the database needed a password).
    SqliteTarget(const std::filesystem::path& target, bool keepPrivate);
    ~SqliteTarget() override;

    void createTables(const Plan& plan) override;
    void beginRecords(const Table& table) override;
    void addRecord(std::span<const StoredValue> record) override;
    std::vector<NotKept> complete(const Plan& plan) override;
    void readBack(const Table& table, const RecordReader& read) override;
    void finish() override;

private:
    void execute(const std::string& sql);
    sqlite3_stmt* prepare(const std::string& sql);
    std::string reason() const;
    std::int64_t count(const std::string& sql);
    void showBatchOf(const Table& table);
    std::vector<NotKept> brokenChecks(const Plan& plan);
    void rebuildBroken(const Plan& plan, const Table& table, std::vector<NotKept>& broken);
    std::vector<NotKept> brokenForeignKeys(const Plan& plan);
    void createViews(const Plan& plan, std::vector<NotKept>& notKept);
    [[noreturn]] void fail(const std::string& doing);

    std::filesystem::path target_;
    files::AtomicFile file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::unique_ptr<SchemaWindow> window_;
    const Plan* plan_ = nullptr; // of createTables(), whose tables come in its order
};

} // namespace kova::convert
