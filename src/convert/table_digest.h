#pragma once
// An order-free digest of a table's records: the number of records and the sum, modulo 2^128,
// of the first 16 bytes of each record's SHA-256 over its canonical form. Two tables that hold
// the same records in any order have equal digests; a record added, lost or changed in any
// byte changes it. The canonical form of a record is its stored values one after another
// (stored_value.h), each as one byte of its storage class (0 Null, 1 integer, 2 real, 3 text,
// 4 bytes) and then: an integer as 8 bytes little-endian; a real as the 8 bytes of its IEEE 754
// bit pattern, little-endian; text and bytes as their length in 8 bytes little-endian and the
// bytes themselves.

#include "convert/stored_value.h"

#include <cstdint>
#include <span>
#include <string>

namespace kova::convert {

class TableDigest {
public:
    void add(std::span<const StoredValue> record);

    std::int64_t records() const { return records_; }
    // The sum as 32 hex digits.
    std::string hex() const;
    bool operator==(const TableDigest& other) const
    {
        return records_ == other.records_ && high_ == other.high_ && low_ == other.low_;
    }

private:
    std::int64_t records_ = 0;
    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
    std::string form_ = {}; // the canonical form of the record being added, its memory reused
};

} // namespace kova::convert
