#pragma once
// Where a table's records are: the open engine database and the table definition that hold them.
// The data access objects' own: the layers above reach records only through a Recordset.

#include "platform/jet/database.h"

#include <memory>

namespace kova::dao {

struct TableSource {
    std::shared_ptr<jet::Database> database;
    std::shared_ptr<const jet::TableInfo> table;
    const jet::CatalogEntry* entry = nullptr; // the table's entry in database's catalog, for its properties
};

} // namespace kova::dao
