#pragma once
// Reads the design of a table (table_design.h) from the engine: the fields from the definition's
// column descriptors, the properties from the catalog entry's property blob, the indexes from the
// definition's index sections, and what each foreign-key index refers to from the other table's.

#include "platform/dao/table_design.h"
#include "platform/dao/table_source.h"

namespace kova::dao {

// The design of the table that `source` reads; `source.entry` gives its properties. Damaged
// properties or indexes leave their error in the design.
TableDesign readDesign(const TableSource& source);

} // namespace kova::dao
