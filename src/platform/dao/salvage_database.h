#pragma once
// A database opened for a salvage read (jet/salvage.h), through the data access objects: its
// tables as the TableDefs collection orders them (by name, without regard to case), the catalog's
// tables that could be read and the recovered ones, each read record by record as far as it can
// be, with the account of what was lost. Opens files whose normal opening fails on a damaged
// catalog; a file that cannot be read at all still raises. Its design (fields, indexes,
// relationships, queries) is read through a Database over the same file, as far as it reads.

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/table_def.h"
#include "platform/jet/salvage.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::dao {

class SalvageDatabase {
public:
    // Opens the file at a native path; raises DaoError when it cannot be read at all. A protected
    // file opens with `password`, or when that is empty with the password kept for it in this run
    // (password_store.h).
    explicit SalvageDatabase(const std::filesystem::path& path, std::string_view password = {});
    ~SalvageDatabase();
    SalvageDatabase(const SalvageDatabase&) = delete;
    SalvageDatabase& operator=(const SalvageDatabase&) = delete;

    int tableDefCount() const { return design_->tableDefCount(); }
    // name(), attributes() and fields() as a database's TableDefs give them; its records only
    // through readRecords. Raises DaoError (item not found) for an index out of range.
    TableDef& tableDef(int index);
    // The tables as a Database gives them, in the same order, for their design and for what
    // reads a database's relationships and queries; their records only through readRecords.
    Database& design() { return *design_; }
    // The index of `table`, one of design()'s table definitions.
    int indexOf(const TableDef& table);
    // Whether the file needed a password to open.
    bool needsPassword() const { return needsPassword_; }

    // Whether table `index` was recovered from its definition page alone ("Recovered table N").
    bool recovered(int index) const;

    // Hands the values of every record of table `index` that reads whole on to `take`, in the
    // order of its fields (the taker's to keep), and gives the table's account; raises nothing for
    // damage, which is in the account, only when the file cannot be read any more (DaoError).
    jet::TableAccount readRecords(int index, const std::function<void(std::vector<Variant>&)>& take);

    // Whether the file ends within a page: it was cut short.
    bool cutShort() const { return salvage_->cutShort(); }
    // Why the normal opening of the file fails; nothing when it opens.
    std::optional<std::string> catalogError() const;
    // What the salvage of the catalog's own records found.
    const jet::TableAccount& catalog() const { return salvage_->catalog(); }
    // Rows lost on data pages whose table definition is gone.
    std::vector<jet::OrphanRows> orphans();

private:
    const jet::CatalogEntry& entry(int index) const;

    bool needsPassword_ = false;
    std::unique_ptr<jet::Salvage> salvage_;
    std::unique_ptr<Database> design_;
    std::vector<const jet::CatalogEntry*> entries_; // of design_'s tables, in the same order
};

} // namespace kova::dao
