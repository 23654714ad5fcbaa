#pragma once
// Generated values as text, in the forms expectedText() promises.

#include "generator.h"
#include "row_writer.h"

#include <optional>
#include <string>

namespace kova::generator {

std::optional<std::string> valueText(ColumnKind kind, const Value& value);

} // namespace kova::generator
