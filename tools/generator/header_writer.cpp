#include "header_writer.h"

#include "jet4.h"
#include "little_endian.h"
#include "usage_map_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace kova::generator {
namespace {

// Header page, after unmasking:
//   0x00 00 01 00 00   0x04 "Standard Jet DB\0"   0x14 u8 version (1 = Jet 4)
//   0x18..0x97 masked region: 0x3C u16 code page, 0x3E u32 page-encoding key (0),
//   0x42 40 bytes password (UCS-2) XOR the creation day, 0x6E u16 sort order, 0x72 f64 created
constexpr std::size_t kMaskedAt = 0x18;
constexpr std::size_t kMaskedLength = 128;
constexpr std::size_t kCodePageAt = 0x3C;
constexpr std::size_t kPasswordAt = 0x42;
constexpr std::size_t kPasswordLength = 40;
constexpr std::size_t kSortOrderAt = 0x6E;
constexpr std::size_t kCreatedAt = 0x72;
constexpr std::uint16_t kCodePage = 1252;
constexpr std::uint16_t kSortOrder = 0x0409;

// Bytes that every Jet 4 header holds at these places and whose meaning is not known.
constexpr std::uint8_t kUnknownAt18[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                         0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05};
constexpr std::uint8_t kUnknownAt98[] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0'};

} // namespace

std::array<std::uint8_t, 128> headerKeystream()
{
    const std::uint8_t key[] = {0xC7, 0xDA, 0x39, 0x6B};
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::size_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::array<std::uint8_t, kMaskedLength> stream{};
    std::size_t a = 0;
    std::size_t b = 0;
    for (std::uint8_t& byte : stream) {
        a = (a + 1) & 0xFF;
        b = (b + s[a]) & 0xFF;
        std::swap(s[a], s[b]);
        byte = s[(s[a] + s[b]) & 0xFF];
    }
    return stream;
}

void writeHeader(PageWriter& file, double created)
{
    std::vector<std::uint8_t> page(jet4::kPageSize, 0);
    page[1] = 0x01;
    std::memcpy(&page[4], "Standard Jet DB", 16);
    page[0x14] = 0x01;
    std::copy(std::begin(kUnknownAt18), std::end(kUnknownAt18), &page[kMaskedAt]);
    put16(&page[kCodePageAt], kCodePage);
    // No password: the field holds only its mask, the creation day as a 32-bit integer.
    const auto day = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::trunc(created)));
    for (std::size_t i = 0; i < kPasswordLength; i += 4)
        put32(&page[kPasswordAt + i], day);
    put16(&page[kSortOrderAt], kSortOrder);
    putDouble(&page[kCreatedAt], created);
    std::copy(std::begin(kUnknownAt98), std::end(kUnknownAt98), &page[kMaskedAt + kMaskedLength]);

    const auto keystream = headerKeystream();
    for (std::size_t i = 0; i < kMaskedLength; ++i)
        page[kMaskedAt + i] ^= keystream[i];
    file.write(0, page.data());
}

void writeGlobalMap(PageWriter& file)
{
    const std::vector<std::uint8_t> row = globalMapRow(file.pageCount());
    std::vector<std::uint8_t> page(jet4::kPageSize, 0);
    page[0] = jet4::kDataPage;
    page[1] = 0x01;
    put32(&page[jet4::kOwnerAt], 1);
    put16(&page[jet4::kRowCountAt], 1);
    const std::size_t start = jet4::kPageSize - row.size();
    put16(&page[jet4::kSlotsAt], static_cast<std::uint16_t>(start));
    put16(&page[jet4::kFreeSpaceAt], static_cast<std::uint16_t>(start - jet4::kSlotsAt - 2));
    std::copy(row.begin(), row.end(), page.begin() + static_cast<std::ptrdiff_t>(start));
    file.write(1, page.data());
}

} // namespace kova::generator
