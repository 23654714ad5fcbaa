#include "platform/dao/database.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/open_files.h"

#include <algorithm>
#include <cctype>

namespace kova::dao {
namespace {

std::string folded(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::shared_ptr<jet::Database> openEngine(const std::filesystem::path& path)
{
    try {
        return std::make_shared<jet::Database>(path);
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
}

} // namespace

Database::Database(const std::filesystem::path& path)
    : engine_(openEngine(path)), files_(std::make_shared<OpenFiles>(engine_))
{
    std::vector<jet::CatalogEntry> entries = engine_->tables();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return folded(a.name) < folded(b.name); });
    tables_.reserve(entries.size());
    for (auto& e : entries)
        tables_.emplace_back(files_, std::move(e));
}

TableDef& Database::tableDef(int index)
{
    if (index < 0 || index >= tableDefCount())
        throw DaoError(kItemNotFound, "Item not found in this collection.");
    return tables_[static_cast<std::size_t>(index)];
}

TableDef& Database::tableDef(std::string_view name)
{
    const std::string key = folded(name);
    for (TableDef& t : tables_)
        if (folded(t.name()) == key)
            return t;
    throw DaoError(kItemNotFound, "The database has no table named '" + std::string(name) + "'.");
}

} // namespace kova::dao
