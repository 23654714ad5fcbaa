#pragma once
// The lines of a DIR listing, as a reader takes them apart by columns:
// - a folder's header line begins at its first character with "Directory of " and goes on with
//   the folder's Windows path;
// - a file line holds the file's date, time, size and short name in its first 80 characters,
//   padded with blanks, and the file's long name from character 81 to the end;
// - every other line is shorter than 82 characters, so that no reader takes it for a file line.
// Lines end with CR LF. The text is UTF-8 here; the first 80 characters of a file line are ASCII,
// so they stay 80 characters in any character set the listing is written in.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kova::shell {

inline constexpr std::size_t kNameColumn = 81; // where a file line's long name begins, from 1

struct ListedFile {
    std::string name;             // as on disk
    std::uint64_t size = 0;       // bytes; not shown for a link
    std::timespec modified{};     // last change
    bool link = false;            // a symbolic link, listed as itself and never followed
};

std::string headerLine(std::string_view windowsFolder);
std::string fileLine(const ListedFile& file);
std::string summaryLine(std::uint64_t files, std::uint64_t bytes);

// A DOS 8.3 name for `name`, made up here rather than read from a file system that keeps one:
// the name upper-cased when it already fits 8.3 ("Current.mdb" -> "CURRENT.MDB"), otherwise the
// first six characters of its base, "~1", and the first three of its extension
// ("Long name.accdb" -> "LONGNA~1.ACC"). Blanks and dots are dropped; any character outside
// ASCII letters, digits and the punctuation DOS names allow becomes `_`.
std::string shortName(std::string_view name);

} // namespace kova::shell
