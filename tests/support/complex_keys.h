#pragma once
// The keys that the complex columns (type 0x12) of a real file's table store in its rows, read
// through the engine's row layout. The expectation files record those keys for complex columns,
// where the record set gives the columns' content (attached files, values, history entries): the
// comparisons with the expectations compare the keys.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kova::test {

// By column name, each record's key in stored order (nothing for Null); the table's other
// columns are left out. Empty when the table has no complex column.
std::map<std::string, std::vector<std::optional<std::int32_t>>> complexKeys(const std::filesystem::path& file,
                                                                            const std::string& table);

} // namespace kova::test
