#pragma once
// Paths that a batch line names: always below the folder of a drive, never elsewhere.
//
// A batch line's paths are Windows paths. "X:\a\b" and "X:a\b" lie on drive X; any other text,
// "\a\b" and "a\b" included, lies on the current drive. There is no current folder: every path
// starts at the drive's root, and `..` stays there (see files::resolveWindowsPath, which also
// finds components in another letter case). A path that starts with `/` is not native here: it
// is one more path below the drive's root.
//
// Folders along such a path are opened one component at a time without following symbolic
// links, so a link inside the drive can never lead a listing or an output file out of it.

#include "platform/files/own_file.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kova::shell {

struct DrivePath {
    char drive = 'C';                // upper-case letter
    std::filesystem::path root;      // the folder the drive maps to
    std::vector<std::string> names;  // the components below it, as found on disk where they exist

    // "C:\Data\Old"; the root is "C:\".
    std::string windowsText() const;
};

// 2 when `text` begins with a drive ("X:"), else 0.
std::size_t drivePrefixLength(std::string_view text);

// `text` as a path on a drive, `currentDrive` when it names none. Throws files::PathError when
// the drive is not mapped.
DrivePath onDrive(std::string_view text, char currentDrive);

// Opens the folder `names` below `root`, following no symbolic link below `root`. An empty handle
// when a component is missing, is not a folder, is a link, or cannot be read.
files::OwnFile openFolder(const std::filesystem::path& root, std::span<const std::string> names);

} // namespace kova::shell
