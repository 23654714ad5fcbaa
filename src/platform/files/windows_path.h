#pragma once
// Windows paths on this system. The program keeps its own files at fixed Windows paths
// ("C:\KOVA.Cnt") and users type Windows paths of databases; each drive letter maps to a
// native folder, chosen by environment variables:
//   drive C  -> $KOVA_DRIVE_C, or $HOME when that is unset or empty
//   drive X  -> $KOVA_DRIVE_X (upper-case letter), unmapped without it
// Windows file names are case-insensitive, so a component that does not exist with the case given
// is looked up case-insensitively in its folder.

#include "platform/failure/failure.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kova::files {

// A path that cannot be mapped to a native one; the message names the path and the reason.
class PathError : public Failure {
public:
    explicit PathError(const std::string& message) : Failure(FailureKind::Path, message) {}
};

// Resolves a path as the user or the program gives it to a native path:
// - "X:\a\b", "X:a\b", "X:" (drive root): below the folder of drive X. Both `\` and `/` separate
//   components, empty and `.` components are dropped, `..` removes the previous component but
//   stays at the drive root. A component missing with the exact case is replaced by the single
//   entry of its folder that matches it case-insensitively; missing components are kept as given,
//   since the path may name a file to be created. Symbolic links are not resolved.
// - "\a\b": the same, on drive C.
// - "/a/b": a native path, returned unchanged.
// - "a\b": relative to the current working directory, with `\` turned into `/` and no other change.
// Throws PathError when the drive is not mapped. Trailing blanks are kept (see trimTrailingBlanks).
std::filesystem::path resolveWindowsPath(std::string_view path);

// A path on a drive: its letter (upper case) and its components below the drive's root, with
// empty and `.` components dropped and `..` applied, never above the root.
struct DrivePath {
    char letter;
    std::vector<std::string> names;
};

// The drive and components of "X:\a\b", "X:a\b", "X:" (drive X) or "\a\b" (drive C), split as
// resolveWindowsPath does; nothing for a native or relative path. The drive need not be mapped.
std::optional<DrivePath> splitDrivePath(std::string_view path);

// `name` as it compares case-insensitively: decoded in the locale's character set (UTF-8 on
// current systems) and lower-cased.
std::wstring foldedName(std::string_view name);

// The folder that drive `letter` (either case) maps to; std::nullopt when it is unmapped or
// `letter` is not an ASCII letter.
std::optional<std::filesystem::path> driveFolder(char letter);

// `text` without the spaces at its end. A database path's trailing blanks are ignored when the
// database is opened; the caller decides where that applies.
std::string trimTrailingBlanks(std::string_view text);

} // namespace kova::files
