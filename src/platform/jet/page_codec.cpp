/*
 * Derives the key of each page from the database key and page number, and decodes Jet pages with
 * it.
 */
#include "platform/jet/page_codec.h"

namespace kova::jet {

std::array<std::uint8_t, 4> blockKey(std::uint32_t databaseKey, std::uint32_t page)
{
    // Database key 0x01020304 and page 5 give 0x01020301, stored as 01 03 02 01.
    const std::uint32_t k = databaseKey ^ page;
    return {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k >> 16),
            static_cast<std::uint8_t>(k >> 24)};
}

void JetRc4Codec::decode(std::uint32_t number, std::uint8_t* data, std::size_t size) const
{
    const auto key = blockKey(key_, number);
    rc4(key, data, size);
}

} // namespace kova::jet
