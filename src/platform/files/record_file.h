#pragma once
// A file of fixed-size records, read and written one record at a time. A record past the end
// of the file (or of a file that does not exist) reads as zero bytes; writing a record leaves
// every other byte of the file as it was. The file is one of the program's own (own_file.h): a
// symbolic link, a FIFO, a device or a folder in its place is refused with FileError, so a record
// is never written through a link into another file.

#include "platform/files/own_file.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kova::files {

// Record `number` (from 1) of `size` bytes.
std::vector<std::uint8_t> readRecord(const std::filesystem::path& file, std::size_t size, std::uint64_t number);

// Writes record `number` (from 1); creates the file when it does not exist.
void writeRecord(const std::filesystem::path& file, std::uint64_t number, const std::vector<std::uint8_t>& record);

} // namespace kova::files
