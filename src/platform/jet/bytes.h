/*
 * A view that owns nothing: it holds a span and a page number, so the storage behind it must
 * outlive it. Multi-byte reads meet in the private read, and the signed and floating-point ones
 * reinterpret its unsigned result. sub and from cut narrower views and hand the page on, so an
 * error deep in a nested structure still names the page it came from.
 */
#pragma once
// Bounds-checked little-endian reads over a byte range taken from the file. Every read that
// would pass the end of the range raises a damaged-file error instead of touching memory
// outside it; `page` only serves the message.

#include "platform/jet/error.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace kova::jet {

class Bytes {
public:
    Bytes() = default;
    Bytes(std::span<const std::uint8_t> data, std::uint32_t page = 0) : data_(data), page_(page) {}

    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }
    const std::uint8_t* data() const { return data_.data(); }
    std::span<const std::uint8_t> span() const { return data_; }
    std::uint32_t page() const { return page_; }

    bool has(std::size_t offset, std::size_t length) const
    {
        // Subtracting after the first comparison avoids overflow. In a range of 8 bytes, offset 6
        // with the largest size_t as length would wrap to 5 if added; here that length is compared
        // with 2 and refused.
        return offset <= data_.size() && length <= data_.size() - offset;
    }

    Bytes sub(std::size_t offset, std::size_t length) const
    {
        check(offset, length);
        return Bytes(data_.subspan(offset, length), page_);
    }
    Bytes from(std::size_t offset) const
    {
        // A length of 0 lets the offset equal the size, which gives an empty view rather than an
        // error.
        check(offset, 0);
        return Bytes(data_.subspan(offset), page_);
    }

    std::uint8_t u8(std::size_t offset) const
    {
        check(offset, 1);
        return data_[offset];
    }
    std::uint16_t u16(std::size_t offset) const { return read<std::uint16_t>(offset); }
    std::uint32_t u32(std::size_t offset) const { return read<std::uint32_t>(offset); }
    std::uint64_t u64(std::size_t offset) const { return read<std::uint64_t>(offset); }
    std::int16_t s16(std::size_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::int32_t s32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
    std::int64_t s64(std::size_t offset) const { return static_cast<std::int64_t>(u64(offset)); }
    float f32(std::size_t offset) const
    {
        std::uint32_t bits = u32(offset);
        float value;
        // Copies the bit pattern unchanged; a cast from the integer would convert its numeric
        // value instead.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double f64(std::size_t offset) const
    {
        std::uint64_t bits = u64(offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    void check(std::size_t offset, std::size_t length) const
    {
        if (!has(offset, length))
            damaged(page_, "a field lies outside its structure");
    }
    template <typename T>
    T read(std::size_t offset) const
    {
        check(offset, sizeof(T));
        T value = 0;
        // The byte at the lowest offset is the least significant, whatever the machine's own byte
        // order: 34 12 read as u16 gives 0x34 | 0x12 << 8 = 0x1234.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<T>(value | (static_cast<T>(data_[offset + i]) << (8 * i)));
        return value;
    }

    std::span<const std::uint8_t> data_;
    std::uint32_t page_ = 0;
};

} // namespace kova::jet
