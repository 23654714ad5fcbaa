#include "tables/table_listing.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/record_count.h"
#include "platform/dao/workspace.h"
#include "tables/table_list_entry.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace kova::tables {
namespace {

const std::string kBlankWarning =
    "Warning - Table name has an embedded blank, which may cause other programs to fail.";
// A crafted database can hold thousands of such names: past this many warnings one last message
// gives the number of the rest, so that a listing never buries the window under boxes.
constexpr std::int64_t kBlankWarningsShown = 10;

std::string moreBlankNamesWarning(std::int64_t more)
{
    return more == 1 ? "Warning - 1 more table name has an embedded blank."
                     : "Warning - " + std::to_string(more) + " more table names have an embedded blank.";
}

// The name of table `index` when it is a user table; nothing for a system object or a table whose
// definition cannot be read.
std::optional<std::string> userTableName(dao::Database& database, int index)
{
    try {
        dao::TableDef& table = database.tableDef(index);
        if (table.attributes() & dao::kSystemObject)
            return std::nullopt;
        return table.name();
    } catch (const dao::DaoError&) {
        return std::nullopt;
    }
}

ListedTable countedTable(const std::string& name, dao::DataControl& data)
{
    ListedTable listed{name, {}, {}, {}, {}};
    try {
        data.recordSource = name;
        data.refreshOpen();
        listed.count = dao::countRecords(data.recordset());
        listed.entry = tableListEntry(*listed.count, name);
    } catch (const dao::DaoError& e) {
        listed.entry = uncountedTableListEntry(name);
        listed.countError = e.what();
    }
    return listed;
}

} // namespace

TableListing listTables(const std::string& path, dao::DataControl& data)
{
    return listTables(dao::DBEngine::workspace(0).openDatabase(path), path, data);
}

TableListing listTables(std::shared_ptr<dao::Database> database, const std::string& path, dao::DataControl& data)
{
    TableListing listing;
    listing.database = std::move(database);
    listing.warnings = listTables(listing.database, path, data,
                                  [&listing](ListedTable&& table) { listing.tables.push_back(std::move(table)); });
    return listing;
}

std::vector<std::string> listTables(const std::shared_ptr<dao::Database>& database, const std::string& path,
                                    dao::DataControl& data, const std::function<void(ListedTable&&)>& take)
{
    data.bind(database, path);
    std::int64_t blankNames = 0;
    for (int i = 0; i < database->tableDefCount(); ++i) {
        const std::optional<std::string> name = userTableName(*database, i);
        if (!name)
            continue;
        ListedTable listed = countedTable(*name, data);
        if (name->find(' ') != std::string::npos && ++blankNames <= kBlankWarningsShown)
            listed.warnings.push_back(kBlankWarning);
        take(std::move(listed));
    }
    std::vector<std::string> warnings;
    if (blankNames > kBlankWarningsShown)
        warnings.push_back(moreBlankNamesWarning(blankNames - kBlankWarningsShown));
    return warnings;
}

} // namespace kova::tables
