#pragma once
// The usage counter file "C:\KOVA.Cnt": one record of 202 bytes, nothing else.
//
//   offset  size  field
//   0       2     TableTotal: tables listed to date, signed 16-bit little-endian
//   2       200   LastDbName: the path of the last listing, ANSI text padded with blanks
//
// A file that does not exist reads as 202 zero bytes: total 0 and an empty path. Bytes after
// the record are never read or changed.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace kova::tables {

inline constexpr const char* kCounterFile = "C:\\KOVA.Cnt";
inline constexpr std::size_t kCounterRecordSize = 202;
inline constexpr std::size_t kLastDbNameSize = 200;

struct CounterRec {
    std::int16_t tableTotal = 0;
    std::string lastDbName; // all 200 bytes, blank padding and zero bytes included, as UTF-8
};

// Reads the record; raises files::FileError or files::PathError naming the file and reason.
CounterRec readCounter();

// The fields of the record's bytes as they lie in the file.
CounterRec decodeCounter(std::span<const std::uint8_t, kCounterRecordSize> record);

// Adds `tablesListed` to the total read from the file (or, when it cannot be read, to
// `fallback.tableTotal`) and stores it with `path`; returns the new total, which is not limited
// to 16 bits. A total beyond the 16-bit range leaves the stored total as it was. The path is
// stored cut to 200 bytes, never inside a character. Raises files::FileError or
// files::PathError when the file cannot be written.
std::int64_t updateCounter(const CounterRec& fallback, std::int64_t tablesListed, const std::string& path);

// The native file behind "C:\KOVA.Cnt".
std::filesystem::path counterFile();

} // namespace kova::tables
