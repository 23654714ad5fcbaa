#pragma once
// Fixture files, scratch copies and a reader that touches everything a user can reach.

#include "support/limits.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kova::jet::test {

std::filesystem::path fixture(const std::string& relative); // under real/
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

// A file in a fresh scratch folder, removed with the folder when the object goes.
class ScratchFile {
public:
    explicit ScratchFile(const std::vector<std::uint8_t>& bytes);
    ~ScratchFile();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// Opens the database (with `password`) and reads every table definition, every record and every
// value, the relationships and the saved queries. Returns the number of records read; raises kova::jet::Error where the file is refused.
std::uint64_t readEverything(const std::filesystem::path& path, const std::string& password = "");

using kova::test::withinLimits;

// Little-endian writes into a byte image.
void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

} // namespace kova::jet::test
