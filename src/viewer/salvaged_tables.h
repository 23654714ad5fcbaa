#pragma once
// The tables that a salvage read found in a damaged database (dao/salvage_database.h), for the
// table list and the record viewer, which cannot reach their records by the normal read.
//
// Listing reads every user table once, counting its records and keeping its account. The viewer
// asks for one record at a time: a run of kWindow records from the one asked for is read again
// from the file and kept, so that moving through a table reads the file once per run, and memory
// holds no more than one run whatever the size of the table. Each run is a salvage read of its
// own: a read's budget for what usage maps list covers the file about once.

#include "platform/dao/recordset.h"
#include "platform/dao/table_def.h"
#include "platform/jet/salvage.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kova::viewer {

class SalvagedTables {
public:
    static constexpr std::int64_t kWindow = 256;

    struct Table {
        std::string name;
        std::vector<dao::FieldDef> fields; // empty when the definition cannot be read
        jet::TableAccount account;         // account.read: its records
        bool recovered = false;            // found by its definition page alone
    };

    // What the file as a whole lost: why it does not open normally, that it was cut short, the
    // catalog's own rows.
    struct FileAccount {
        std::optional<std::string> catalogError;
        bool cutShort = false;
        jet::TableAccount catalog;
        std::vector<jet::OrphanRows> orphans;
    };

    // The read was stopped by its caller.
    class Stopped : public std::runtime_error {
    public:
        Stopped() : std::runtime_error("the salvage was cancelled") {}
    };

    // Reads the user tables of the file at native path `path` (a protected one with the password
    // kept for it in this run). `progress` hears of each table read (done, of all); `cancelled`,
    // looked at between records, stops the read with Stopped. Raises DaoError when the file
    // cannot be read at all.
    SalvagedTables(const std::filesystem::path& path, const std::atomic<bool>& cancelled,
                   const std::function<void(std::size_t done, std::size_t all)>& progress = {});

    // The file read, as given.
    const std::filesystem::path& path() const { return path_; }
    const std::vector<Table>& tables() const { return tables_; }
    const FileAccount& file() const { return file_; }
    // The table of that name, or null.
    const Table* find(const std::string& name) const;

    // The values of record `index` (0-based, in the order the salvage finds them) of table
    // `name`, in the order of its fields; null when there is no such record (the file changed
    // since). Raises DaoError when the file cannot be read any more.
    const std::vector<dao::Variant>* record(const std::string& name, std::int64_t index);

private:
    std::filesystem::path path_;
    std::vector<Table> tables_;
    FileAccount file_;
    // The run of records kept.
    std::string runTable_;
    std::int64_t runFirst_ = -1;
    std::vector<std::vector<dao::Variant>> run_;
};

} // namespace kova::viewer
