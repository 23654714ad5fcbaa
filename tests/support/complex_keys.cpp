/*
 * Opens the database file, finds the named table in the catalog and walks its rows with a cursor,
 * collecting the stored key of each complex column under the column's name.
 */
#include "support/complex_keys.h"

#include "platform/jet/database.h"
#include "platform/jet/row.h"

namespace kova::test {

std::map<std::string, std::vector<std::optional<std::int32_t>>> complexKeys(const std::filesystem::path& file,
                                                                            const std::string& table)
{
    std::map<std::string, std::vector<std::optional<std::int32_t>>> keys;
    jet::Database db(file);
    for (const jet::CatalogEntry& entry : db.tables()) {
        if (entry.name != table || entry.type == jet::ObjectType::LinkedTable)
            continue;
        const auto info = db.table(entry);
        jet::TableCursor cursor = db.cursor(*info);
        for (std::uint64_t i = 0; cursor.seek(i); ++i) {
            const jet::RowData data = cursor.row();
            const jet::Row row(data.bytes, db.format(), info->def);
            for (const jet::Column& column : info->def.columns) {
                if (column.type != jet::kComplex)
                    continue;
                const auto bytes = row.bytes(column);
                // A Null still adds an entry, so position i in a column's list belongs to record
                // i; a table without rows leaves the map empty even if it has complex columns.
                keys[column.name].push_back(bytes ? std::optional(bytes->s32(0)) : std::nullopt);
            }
        }
    }
    return keys;
}

} // namespace kova::test
