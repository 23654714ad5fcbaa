#pragma once
// The whole structure of an open database as one JSON document, the form docs/schema-format.md
// describes: its user tables with their fields (in Access's order, each with its column number),
// properties and indexes, its relationships and its saved queries. A part that cannot be read
// is given with its error in its place, and the rest of the document is still complete.

#include "platform/dao/database.h"

#include <nlohmann/json.hpp>

namespace kova::schema {

nlohmann::ordered_json schemaDocument(dao::Database& database);

} // namespace kova::schema
