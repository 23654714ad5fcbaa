#pragma once
// The bytes of the file that one read of values may decode: a record's values, the catalog's
// entries, or a single value. Each value takes the bytes it is stored in, and a memo or OLE value
// stored outside its row also the bytes of its long value.
//
// The values of one read lie in different parts of the file, so together they take at most the
// file's size. A read that takes more decodes the same bytes over and over (columns that share
// their bytes, long values that point to the same rows) and is refused as damaged. So whatever
// a file's counts say, one read decodes at most the file's size in stored bytes, in time linear
// in that, into at most three bytes of UTF-8 text for each (plus one Value for each column).

#include "platform/jet/error.h"

#include <cstdint>

namespace kova::jet {

class ByteBudget {
public:
    explicit ByteBudget(std::uint64_t bytes) : left_(bytes) {}

    // Takes `bytes`; raises Damaged, naming `page`, when fewer are left.
    void take(std::uint64_t bytes, std::uint32_t page)
    {
        if (bytes > left_)
            damaged(page, "values take more bytes than the file holds");
        left_ -= bytes;
    }

private:
    std::uint64_t left_;
};

} // namespace kova::jet
