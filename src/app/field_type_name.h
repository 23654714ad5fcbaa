#pragma once
// The names that Access's table design view gives the field types, for the design dialog.

#include "platform/dao/table_design.h"

#include <string>

namespace kova::app {

// The Access name of Field.Type `type`: "Yes/No", "Long Integer", "Short Text", "Attachment",
// "Integer (multiple values)" ...; "Type N" for a code that has no name.
std::string accessTypeName(int type);

// The type of `field` as the design view names it: its type's name, or what stands in its place
// there: "AutoNumber" (with "(Random)" or "(Replication ID)" for those kinds of new values),
// "Hyperlink", "Long Text (Rich Text)", "Calculated (Double)".
std::string fieldTypeText(const dao::FieldDesign& field);

} // namespace kova::app
