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

// Creates or replaces the file with `bytes`. The new content is written beside it, in a new file
// of a name no other file has, and moved into place only when complete, so a failure never leaves
// a half-written file. Raises FileError.
void writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

// A new, empty file beside `file`, named after it with ".new-" and eight random letters, and its
// name in `created`; raises FileError naming `file` when the folder takes no new file.
OwnFile createBeside(const std::filesystem::path& file, std::filesystem::path& created);

} // namespace kova::files
