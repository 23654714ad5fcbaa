#pragma once
// The catalog: table MSysObjects, whose definition is always on page 2. It gets rows for the
// containers readers look for, for itself, and for every generated table (Type 1, Id = the
// table's definition page, ParentId = the "Tables" container), then for every link (Type 6,
// Flags 0x00200000, Database and ForeignName set).

#include "data_page_writer.h"
#include "generator.h"
#include "page_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova::generator {

inline constexpr std::uint32_t kCatalogPage = 2;

struct CatalogTable {
    std::string name;
    std::uint32_t definitionPage;
    std::uint32_t flags;
    std::vector<std::uint8_t> properties = {}; // the LvProp blob; none when empty
};

// Writes the catalog's rows and definition; its usage maps go onto `maps`. `created` is the
// date of every object (days since 1899-12-30). `encoded` rows, already in the catalog's row
// layout, follow the others as they are (crafted files).
void writeCatalog(PageWriter& file, DataPageWriter& maps, const std::vector<CatalogTable>& tables,
                  const std::vector<LinkDescription>& links, double created,
                  const std::vector<std::vector<std::uint8_t>>& encoded = {});

} // namespace kova::generator
