#pragma once
// The program's own text files, read and written whole. They are regular files (own_file.h): a
// symbolic link, a FIFO, a device or a folder in a file's place is refused with FileError, never
// read from or written through.

#include "platform/files/own_file.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kova::files {

// The file's bytes; raises FileError naming the file and the reason.
std::string readWholeFile(const std::filesystem::path& file);

// Creates or replaces the file with `bytes` through an AtomicFile (atomic_file.h), on the disk
// before it takes the file's name, so a failure or a crash never leaves a half-written file.
// Raises FileError.
void writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace kova::files
