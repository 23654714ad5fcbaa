#pragma once
// The records of a table as kova-export writes them, for comparing a conversion's target with
// them, and their match against the target's rows in whatever order those come.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kova::convert::test {

// What kova-export writes as JSON Lines for `table`, each record's values by field name.
std::vector<nlohmann::json> exportedRecords(const std::filesystem::path& database, const std::string& table);

// The records that no row of its own holds: each record takes the first row not yet taken for
// which `holds(row, record)` is true.
std::vector<nlohmann::json> recordsWithoutRow(const std::vector<nlohmann::json>& records, std::size_t rows,
                                              const std::function<bool(std::size_t row, const nlohmann::json& record)>& holds);

} // namespace kova::convert::test
