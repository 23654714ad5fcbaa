#pragma once
// Damaged copies of a database file's bytes, as a failing disk or an interrupted copy leaves
// them: a page zeroed or filled with random bytes, the file cut short within a page or at a page
// boundary, a table definition's stored record count gone stale. For the tests of the salvage
// read and for benchmarks over many damaged copies.

#include <cstdint>
#include <vector>

namespace kova::test {

enum class DamageKind {
    ZeroPage,   // page `page` all zero bytes
    RandomPage, // page `page` random bytes from `seed`
    CutInPage,  // the file ends in the middle of page `page`
    CutAtPage,  // the file ends where page `page` would begin
    StaleCount, // the record count of the table definition on page `page` is `seed` more
};

struct Damage {
    DamageKind kind;
    std::uint32_t page = 0;
    std::uint32_t seed = 0;
};

// The page size of a database's bytes, from its version byte: 2048 for Jet 3, else 4096.
std::uint32_t pageSizeOf(const std::vector<std::uint8_t>& image);

// `image` with `damage` done to it; a page past the end of the image leaves it as it is.
std::vector<std::uint8_t> damagedCopy(const std::vector<std::uint8_t>& image, const Damage& damage);

} // namespace kova::test
