#pragma once
// How the pages of a protected file are turned back into plain pages. Page 0, the header, is
// never encoded. Every other page is decoded in place right after it is read from the file, once,
// before it enters the page cache or a read-ahead run.
//
// Each page has its own 4-byte block key: LE32(database key XOR page number), where the database
// key is the u32 at 0x3E of the header.

#include "platform/jet/crypto.h"

#include <array>
#include <cstdint>
#include <memory>

namespace kova::jet {

class PageCodec {
public:
    virtual ~PageCodec() = default;
    // Decodes page `number` (not 0) of `size` bytes in place.
    virtual void decode(std::uint32_t number, std::uint8_t* data, std::size_t size) const = 0;
};

// The block key of a page.
std::array<std::uint8_t, 4> blockKey(std::uint32_t databaseKey, std::uint32_t page);

// Jet 3 / Jet 4 page encoding: RC4 over the whole page, with the block key as the RC4 key. It
// needs no password. RC4 is its own inverse, so the same codec encodes.
class JetRc4Codec : public PageCodec {
public:
    explicit JetRc4Codec(std::uint32_t databaseKey) : key_(databaseKey) {}
    void decode(std::uint32_t number, std::uint8_t* data, std::size_t size) const override;

private:
    std::uint32_t key_;
};

} // namespace kova::jet
