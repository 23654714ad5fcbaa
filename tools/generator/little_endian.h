/*
 * Stores numbers lowest byte first by shifting, so the result doesn't depend on the host's byte
 * order. The pointer needs no alignment, but the caller must provide 2, 4 or 8 bytes of room
 * there.
 */
#pragma once
// Little-endian stores into page and row images.

#include <bit>
#include <cstdint>
#include <cstring>

namespace kova::generator {

inline void put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void put64(std::uint8_t* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The bit pattern goes through put32, so 1.0f (0x3F800000) is stored as 00 00 80 3F.
inline void putFloat(std::uint8_t* at, float value) { put32(at, std::bit_cast<std::uint32_t>(value)); }
inline void putDouble(std::uint8_t* at, double value) { put64(at, std::bit_cast<std::uint64_t>(value)); }

} // namespace kova::generator
