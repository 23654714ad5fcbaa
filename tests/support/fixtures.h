#pragma once
// The real Access files of the fixtures folder (KOVA_FIXTURES) and their expectation files, read
// without Qt: the paths, the expectations as JSON, and the records' digest the folder's README
// defines.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace kova::test {

std::filesystem::path fixture(const std::string& relative); // under real/
std::filesystem::path expected(const std::string& relative); // under expected/

// The expectation files relative to expected/, sorted, e.g. "jet4/jackcess-testV2000.mdb.json".
std::vector<std::string> expectationFiles();
// One expectation file (a path relative to expected/); a discarded value when it cannot be read
// or parsed.
nlohmann::json readExpectation(const std::string& relative);

// Compact JSON of a value, as the expectation files' canonical values are compared; text that is
// not UTF-8 shows as U+FFFD.
std::string compact(const nlohmann::json& value);

// The lower-case hex SHA-256 of the records joined with LF.
std::string digestOf(const std::vector<std::string>& records);

} // namespace kova::test
