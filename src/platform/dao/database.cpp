#include "platform/dao/database.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/open_files.h"
#include "platform/dao/password_store.h"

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

// Opens the file without a password first, and only a file that refuses that (`needsPassword`)
// with the password given, else with the one kept for it; a password given that opens the file
// is kept for it.
std::shared_ptr<jet::Database> openEngine(const std::filesystem::path& path, std::string_view password,
                                          bool& needsPassword)
{
    PasswordStore& store = PasswordStore::instance();
    try {
        try {
            return std::make_shared<jet::Database>(path);
        } catch (const jet::Error& e) {
            if (e.kind() != jet::ErrorKind::Password)
                throw;
        }
        needsPassword = true;
        if (password.empty())
            return std::make_shared<jet::Database>(path, store.find(path));
        auto opened = std::make_shared<jet::Database>(path, password);
        store.remember(path, password);
        return opened;
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
}

} // namespace

Database::Database(const std::filesystem::path& path, std::string_view password)
    : engine_(openEngine(path, password, needsPassword_)), files_(std::make_shared<OpenFiles>(engine_))
{
    const std::vector<jet::CatalogEntry>& entries = engine_->tables();
    std::vector<std::string> keys;
    std::vector<std::size_t> order(entries.size());
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        keys.push_back(folded(entries[i].name));
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    tables_.reserve(entries.size());
    for (std::size_t i : order) {
        exact_.try_emplace(entries[i].name, tables_.size());
        folded_.try_emplace(std::move(keys[i]), tables_.size());
        tables_.emplace_back(files_, entries[i]);
    }
}

TableDef& Database::tableDef(int index)
{
    if (index < 0 || index >= tableDefCount())
        throw DaoError(kItemNotFound, "Item not found in this collection.");
    return tables_[static_cast<std::size_t>(index)];
}

TableDef& Database::tableDef(std::string_view name)
{
    if (auto it = exact_.find(std::string(name)); it != exact_.end())
        return tables_[it->second];
    if (auto it = folded_.find(folded(name)); it != folded_.end())
        return tables_[it->second];
    throw DaoError(kItemNotFound, "The database has no table named '" + std::string(name) + "'.");
}

} // namespace kova::dao
