#pragma once
// A generated database of two tables and damaged copies of it, for the salvage of kova-export and
// kova-convert: "Good" (5 records, id and text) and "Bad" (900), whose damage the copies hold.

#include <cstdint>
#include <filesystem>

namespace kova::exporting::test {

struct DamagedFiles {
    std::filesystem::path sound;         // undamaged
    std::filesystem::path badPageGarbled; // Bad's first data page garbled past its header (type and
                                          // owner kept): the normal read fails, Bad loses its rows there
    std::filesystem::path catalogZeroed; // the catalog's definition zeroed: no normal opening at all
    std::filesystem::path badLost;       // Bad's definition zeroed: no record of Bad can be read
    std::uint32_t badPage = 0;           // Bad's first data page
    std::uint32_t badDefinition = 0;     // Bad's definition page
};

// Writes the files into `folder`.
DamagedFiles writeDamagedFiles(const std::filesystem::path& folder);

} // namespace kova::exporting::test
