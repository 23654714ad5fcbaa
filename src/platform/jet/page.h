#pragma once
// One page of a database file: its number and its bytes, which it keeps alive.

#include "platform/jet/bytes.h"

#include <cstdint>
#include <memory>

namespace kova::jet {

class Page {
public:
    Page() = default;
    // `data` points to the page's `size` bytes and keeps the buffer that holds them alive.
    Page(std::uint32_t number, std::shared_ptr<const std::uint8_t> data, std::uint32_t size)
        : number_(number), size_(size), data_(std::move(data)) {}
    std::uint32_t number() const { return number_; }
    Bytes bytes() const { return Bytes(std::span(data_.get(), size_), number_); }
    std::uint8_t type() const { return data_.get()[0]; }
    const std::shared_ptr<const std::uint8_t>& data() const { return data_; }

private:
    std::uint32_t number_ = 0;
    std::uint32_t size_ = 0;
    std::shared_ptr<const std::uint8_t> data_;
};

} // namespace kova::jet
