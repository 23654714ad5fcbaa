/*
 * Applies one chosen kind of damage to a copy of a file image and leaves the input as it is. The
 * page size read from the image turns the page number into a byte offset, and the switch then
 * works on the copy from that offset.
 */
#include "support/damaged_copy.h"

#include <algorithm>
#include <random>

namespace kova::test {

std::uint32_t pageSizeOf(const std::vector<std::uint8_t>& image)
{
    return image.size() > 0x14 && image[0x14] == 0 ? 2048 : 4096;
}

std::vector<std::uint8_t> damagedCopy(const std::vector<std::uint8_t>& image, const Damage& damage)
{
    std::vector<std::uint8_t> copy = image;
    const std::uint32_t pageSize = pageSizeOf(image);
    // The product is taken in 64 bits: page 1048576 of 4096 bytes starts at 4294967296, which 32
    // bits would wrap to 0, the first page.
    const std::uint64_t at = std::uint64_t{damage.page} * pageSize;
    if (at >= copy.size())
        return copy;
    const auto page = copy.begin() + static_cast<std::ptrdiff_t>(at);
    const auto end = copy.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(at + pageSize, copy.size()));
    switch (damage.kind) {
    case DamageKind::ZeroPage:
        std::fill(page, end, std::uint8_t{0});
        break;
    case DamageKind::RandomPage: {
        std::mt19937 random(damage.seed);
        std::generate(page, end, [&] { return static_cast<std::uint8_t>(random()); });
        break;
    }
    case DamageKind::CutInPage:
        copy.resize(static_cast<std::size_t>(at + pageSize / 2));
        break;
    case DamageKind::CutAtPage:
        copy.resize(static_cast<std::size_t>(at));
        break;
    case DamageKind::StaleCount: {
        // The u32 record count of a definition: +0x0C in Jet 3, +0x10 in Jet 4 and ACE.
        const std::size_t offset = static_cast<std::size_t>(at) + (pageSize == 2048 ? 0x0C : 0x10);
        std::uint32_t count = 0;
        for (int i = 0; i < 4; ++i)
            count |= std::uint32_t{copy[offset + i]} << (8 * i);
        // The unsigned sum wraps, so a seed of 0xFFFFFFFF lowers a count of 5 to 4.
        count += damage.seed;
        for (int i = 0; i < 4; ++i)
            copy[offset + i] = static_cast<std::uint8_t>(count >> (8 * i));
        break;
    }
    }
    return copy;
}

} // namespace kova::test
