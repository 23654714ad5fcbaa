#pragma once
// DIR PATTERN [/S] [/V] [/O-D]: the files whose names match a pattern, folder by folder, in the
// listing format of listing_lines.h.
//
// PATTERN is only ever a file pattern: a path on a drive (see drive_path.h) whose last component
// may hold `*` and `?`. Nothing in it is a command, an option or a second output: blanks, `&`,
// `|`, `<`, `>` and `%` are characters of the pattern; a `"` is dropped, as quotes only group. A
// pattern whose last component names a folder, or that ends with `\`, lists that folder's files;
// an empty pattern lists the current drive's root. Switches stand before or after the pattern,
// in any letter case, together ("/S/V/O-D") or apart ("/s /v /o-d").

#include "platform/shell/folder_search.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kova::shell {

struct DirArguments {
    std::string pattern;
    bool subfolders = false;  // /S
    bool newestFirst = false; // /O-D; /V is accepted and changes nothing: the one line format is the verbose one
};

// Throws CommandError for a switch DIR does not know.
DirArguments parseDirArguments(std::string_view text);

// Receives the listing, in the locale's character set.
using ListingSink = std::function<void(std::string_view)>;

// Writes the listing of `arguments` to `sink`, leaving out the file `skip`. A pattern without a
// drive lies on `currentDrive`. Throws files::PathError when the pattern's drive is not mapped.
void runDir(const DirArguments& arguments, char currentDrive, std::optional<FileId> skip, const ListingSink& sink);

} // namespace kova::shell
