#pragma once
// Exporting a table: its records in the order the record viewer shows them (stored order), one
// at a time, so that memory stays small whatever the size of the table.

#include "export/record_writer.h"
#include "platform/dao/database.h"
#include "platform/dao/salvage_database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kova::exporting {

// Called before the first record, now and then on the way and after the last record, with the
// number of records written and the number the export writes (the table's record count, or the
// limit when smaller); returns false to stop the export.
using Progress = std::function<bool(std::int64_t written, std::int64_t total)>;

// The part of a table an export writes: its first `limit` records and its fields `columns`
// (indexes into the table's fields, in the order given); the whole table when unset.
struct Selection {
    std::optional<std::int64_t> limit;
    std::optional<std::vector<std::size_t>> columns;
};

// Writes table `table` (the part `selection`) of `database` to `out` in `format`, every byte of it flushed. Returns
// false when `progress` stopped it. Raises dao::DaoError when the table does not exist or its
// records cannot be read (a damaged file), files::FileError when `out` refuses bytes.
bool writeTable(dao::Database& database, std::string_view table, Format format, Output& out, const Progress& progress,
                const Selection& selection = {});

// Writes the records of table `table` of `database` that a salvage read finds (every one that
// reads whole, in the order it finds them) to `out` in `format`, every byte of it flushed, and
// gives the table's account of what was lost; nothing when `progress` (when given) stopped it. Its
// total is 0: a salvage does not know how many records read whole before it has read them. Raises dao::DaoError when the
// table does not exist or its definition cannot be read (nothing then to name the fields by),
// files::FileError when `out` refuses bytes.
std::optional<jet::TableAccount> writeSalvagedTable(dao::SalvageDatabase& database, std::string_view table,
                                                    Format format, Output& out, const Progress& progress = {});

// Readies `file` for table `table` of `database`: raises files::FileError when the target is the
// database's file or a file that its linked tables read (the table's own link followed first),
// and makes a new file private when the database (or the linked table's file) needed a password. Raises dao::DaoError when
// the table does not exist or its link cannot be followed.
void prepareTarget(dao::Database& database, std::string_view table, TargetFile& file);

// Writes the table into a new file that replaces `target` once complete (TargetFile), never the
// database's own file nor a file its links read (prepareTarget). Returns
// false when `progress` stopped it; then, as after an error, no file is left behind.
bool exportTable(dao::Database& database, std::string_view table, Format format,
                 const std::filesystem::path& target, const Progress& progress, const Selection& selection = {});

} // namespace kova::exporting
