#pragma once
// The bytes of the file that reads of values may decode.
//
// One read (a record's values, the catalog's entries, a single value) has a budget of the file's
// size. Each value takes the bytes it is stored in, and a memo or OLE value stored outside its
// row also the bytes of its long value. The values of one read lie in different parts of the
// file, so together they take at most the file's size. A read that takes more decodes the same
// bytes over and over (columns that share their bytes, long values that point to the same rows)
// and is refused as damaged.
//
// An open database has a second budget, over all reads together, for what records reach through
// pointers: long values outside their rows, and rows moved to another page (see Database). In a
// sound file each of those belongs to one record alone, so reading every record takes at most
// the file's size from it; records that all point to the same memo would take its size once per
// record, and are refused once it is spent. A person who asks for one record at a time renews
// it at each request (see Database::renewPointedBudget).
//
// So whatever a file's counts say, one read decodes at most the file's size in stored bytes, and
// all reads of an open database at most a fixed multiple of it through pointers, in time linear
// in that, into at most three bytes of UTF-8 text for each (plus one Value for each column).

#include "platform/jet/error.h"

#include <cstdint>
#include <string>

namespace kova::jet {

class ByteBudget {
public:
    // `what` says what was exceeded, for the error raised when the budget is spent.
    explicit ByteBudget(std::uint64_t bytes, std::string what = "values take more bytes than the file holds")
        : total_(bytes), left_(bytes), what_(std::move(what))
    {
    }

    // Takes `bytes`; raises Damaged, naming `page`, when fewer are left.
    void take(std::uint64_t bytes, std::uint32_t page)
    {
        if (bytes > left_)
            damaged(page, what_);
        left_ -= bytes;
    }

    // Gives back every byte taken.
    void renew() { left_ = total_; }

private:
    std::uint64_t total_;
    std::uint64_t left_;
    std::string what_;
};

} // namespace kova::jet
