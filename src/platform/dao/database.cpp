#include "platform/dao/database.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/folded_name.h"
#include "platform/dao/open_files.h"
#include "platform/dao/password_store.h"

#include <algorithm>
#include <functional>

namespace kova::dao {
namespace {

struct ByFoldedName {
    // equal_range compares table with name and name with table, so both forms are needed. They
    // must fold names as listTables does, or the search would miss tables.
    bool operator()(const TableDef& table, std::string_view name) const { return compareFolded(table.name(), name) < 0; }
    bool operator()(std::string_view name, const TableDef& table) const { return compareFolded(name, table.name()) < 0; }
};

// Opens the file without a password first, and only a file that refuses that (`needsPassword`)
// with the password given, else with the one kept for it; a password given that opens the file
// is kept for it.
std::shared_ptr<jet::Database> openEngine(const std::filesystem::path& path, std::string_view password,
                                          std::string_view shownAs, bool& needsPassword)
{
    PasswordStore& store = PasswordStore::instance();
    try {
        try {
            return std::make_shared<jet::Database>(path, std::string_view(), shownAs);
        } catch (const jet::Error& e) {
            // Any other failure goes on to the outer handler, which turns it into a DaoError.
            if (e.kind() != jet::ErrorKind::Password)
                throw;
        }
        needsPassword = true;
        if (password.empty())
            return std::make_shared<jet::Database>(path, store.find(path), shownAs);
        auto opened = std::make_shared<jet::Database>(path, password, shownAs);
        // Reached only when the password opened the file; a wrong one throws on the line before
        // and is not kept.
        store.remember(path, password);
        return opened;
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
}

} // namespace

// openEngine writes needsPassword_ while engine_ is being initialised, so that member must be
// declared before engine_, or its own initialiser would overwrite the result. files_ in turn needs
// engine_ ready.
Database::Database(const std::filesystem::path& path, std::string_view password, std::string_view shownAs)
    : engine_(openEngine(path, password, shownAs, needsPassword_)), files_(std::make_shared<OpenFiles>(engine_))
{
    listTables();
}

Database::Database(std::shared_ptr<jet::Database> engine, bool needsPassword)
    : needsPassword_(needsPassword), engine_(std::move(engine)), files_(std::make_shared<OpenFiles>(engine_))
{
    listTables();
}

// Sorted where they stand, with no order or buffer beside them: names that differ only in case
// keep the catalog's order, which is the order of the entries in the engine's vector.
void Database::listTables()
{
    const std::vector<jet::CatalogEntry>& entries = engine_->tables();
    tables_.reserve(entries.size());
    for (const jet::CatalogEntry& entry : entries)
        tables_.emplace_back(*files_, entry);
    std::sort(tables_.begin(), tables_.end(), [](const TableDef& a, const TableDef& b) {
        const int order = compareFolded(a.name(), b.name());
        return order < 0 || (order == 0 && std::less<const jet::CatalogEntry*>()(a.entry_, b.entry_));
    });
}

Database::~Database() = default;

const std::filesystem::path& Database::path() const
{
    return engine_->path();
}

std::uint64_t Database::pagesRead() const
{
    return engine_->pagesRead();
}

std::vector<std::pair<unsigned long long, unsigned long long>> Database::fileIds() const
{
    return files_->fileIds();
}

void Database::renewPointedBudgets()
{
    files_->renewPointedBudgets();
}

TableDef& Database::tableDef(int index)
{
    // Positions count in name order, not catalog order. A negative one must be refused before the
    // cast, which would make it huge.
    if (index < 0 || index >= tableDefCount())
        throw DaoError(kItemNotFound, "Item not found in this collection.");
    return tables_[static_cast<std::size_t>(index)];
}

int Database::indexOf(const TableDef& table) const
{
    // Compared as addresses by std::less, which orders pointers into different objects too.
    const std::less<const TableDef*> before;
    if (tables_.empty() || before(&table, tables_.data()) || before(&tables_.back(), &table))
        throw DaoError(kItemNotFound, "Item not found in this collection.");
    return static_cast<int>(&table - tables_.data());
}

TableDef& Database::tableDef(std::string_view name)
{
    // The tables are in name order without regard to case: those whose names differ from `name`
    // only in case stand together, in catalog order.
    const auto [first, last] = std::equal_range(tables_.begin(), tables_.end(), name, ByFoldedName{});
    if (first == last)
        throw DaoError(kItemNotFound, "The database has no table named '" + std::string(name) + "'.");
    // The exact spelling wins, else the first in catalog order: with Items and ITEMS listed so,
    // "ITEMS" finds the second and "items" the first.
    const auto exact = std::find_if(first, last, [&](const TableDef& t) { return t.name() == name; });
    return exact != last ? *exact : *first;
}

} // namespace kova::dao
