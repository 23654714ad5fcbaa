#pragma once
// The whole structure of an open database as one JSON document, the form docs/schema-format.md
// describes: its user tables with their fields (in Access's order, each with its column number),
// properties and indexes, its relationships and its saved queries. A part that cannot be read
// is given with its error in its place, and the rest of the document is still complete.

#include "export/output.h"
#include "platform/dao/database.h"

namespace kova::schema {

// Writes the document to `out` a table at a time, so that a catalog of a great many tables never
// sits in memory whole (text from the file is escaped as export/json_text.h says). Raises
// files::FileError when `out` refuses the text.
void writeSchema(dao::Database& database, exporting::Output& out);

} // namespace kova::schema
