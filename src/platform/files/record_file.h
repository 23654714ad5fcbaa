#pragma once
// A file of fixed-size records, read and written one record at a time. A record past the end
// of the file (or of a file that does not exist) reads as zero bytes; writing a record leaves
// every other byte of the file as it was.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace kova::files {

// A file that cannot be read or written; the message names the file and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Record `number` (from 1) of `size` bytes.
std::vector<std::uint8_t> readRecord(const std::filesystem::path& file, std::size_t size, std::uint64_t number);

// Writes record `number` (from 1); creates the file when it does not exist.
void writeRecord(const std::filesystem::path& file, std::uint64_t number, const std::vector<std::uint8_t>& record);

} // namespace kova::files
