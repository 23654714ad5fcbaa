/*
 * Gives the tables of a salvage read by index, through two views: the catalog entries sorted here,
 * from which records are read, and a Database built on the same salvage, which serves the table
 * definitions. An index must mean the same table in both, so their orders have to agree. Engine
 * errors caught while opening or reading are raised again as DaoError.
 */
#include "platform/dao/salvage_database.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/folded_name.h"
#include "platform/dao/password_store.h"

#include <algorithm>

namespace kova::dao {
namespace {

// As a normal opening: without a password first, then with the one given or kept.
std::unique_ptr<jet::Salvage> openSalvage(const std::filesystem::path& path, std::string_view password,
                                          bool& needsPassword)
{
    PasswordStore& store = PasswordStore::instance();
    try {
        try {
            return std::make_unique<jet::Salvage>(path);
        } catch (const jet::Error& e) {
            if (e.kind() != jet::ErrorKind::Password)
                throw;
        }
        // Only a password error gets this far; any other is rethrown to the outer handler, which
        // converts it.
        needsPassword = true;
        if (password.empty())
            return std::make_unique<jet::Salvage>(path, store.find(path));
        auto opened = std::make_unique<jet::Salvage>(path, password);
        // Kept only after the file has opened with it, so a wrong password never replaces the one
        // already kept.
        store.remember(path, password);
        return opened;
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
}

} // namespace

SalvageDatabase::SalvageDatabase(const std::filesystem::path& path, std::string_view password)
    : salvage_(openSalvage(path, password, needsPassword_)),
      design_(std::make_unique<Database>(salvage_->shared(), needsPassword_))
{
    // The same order as the design's tables: by name without regard to case, else catalog order.
    const std::vector<jet::CatalogEntry>& all = salvage_->tables();
    for (const jet::CatalogEntry& e : all)
        entries_.push_back(&e);
    // "Orders" and "ORDERS" compare equal, and the stable sort leaves them in catalog order; an
    // unstable one could make an index mean different tables in entries_ and design_.
    std::stable_sort(entries_.begin(), entries_.end(), [](const jet::CatalogEntry* a, const jet::CatalogEntry* b) {
        return compareFolded(a->name, b->name) < 0;
    });
}

SalvageDatabase::~SalvageDatabase() = default;

const jet::CatalogEntry& SalvageDatabase::entry(int index) const
{
    if (index < 0 || index >= tableDefCount())
        throw DaoError(kItemNotFound, "Item not found in this collection.");
    return *entries_[static_cast<std::size_t>(index)];
}

TableDef& SalvageDatabase::tableDef(int index)
{
    // Called for its range check alone: a bad index raises kItemNotFound before design_ is asked.
    entry(index);
    return design_->tableDef(index);
}

int SalvageDatabase::indexOf(const TableDef& table)
{
    return design_->indexOf(table);
}

bool SalvageDatabase::recovered(int index) const
{
    return salvage_->recovered(entry(index));
}

jet::TableAccount SalvageDatabase::readRecords(int index, const std::function<void(std::vector<Variant>&)>& take)
{
    const jet::CatalogEntry& table = entry(index);
    try {
        // Unlike the taker of Recordset::readRecords, take returns nothing, so it cannot ask for
        // an early stop.
        return salvage_->read(table, [&](jet::SalvagedRecord& record) { take(record.values); });
    } catch (const jet::Error& e) {
        // The file itself cannot be read any more (an input or output error).
        throw fromEngine(e);
    }
}

std::vector<jet::OrphanRows> SalvageDatabase::orphans()
{
    try {
        return salvage_->orphans();
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
}

std::optional<std::string> SalvageDatabase::catalogError() const
{
    if (!salvage_->catalogError())
        return std::nullopt;
    // The text is copied into the returned string, so it does not depend on the error object
    // afterwards.
    return salvage_->catalogError()->what();
}

} // namespace kova::dao
