#pragma once
// Opening a file that a database names, beneath a folder that it must not leave: a linked
// table's file beneath the folder of its drive, or beneath the linking database's own folder.
//
// The names are the components of a Windows path below that folder (splitDrivePath): no empty,
// `.` or `..` component. A name missing with the exact case is replaced by the single entry of
// its folder that matches it case-insensitively, as resolveWindowsPath does; a folder is read for
// that at most once per look-up, however often a loop of links comes back to it.
//
// Symbolic links met on the way are followed while they stay beneath the folder: a link's text
// is read from the link's own folder, and its names match exactly (they are native). Refused are
// a link with an absolute text, even one that points back beneath the folder, and a `..` that
// climbs above the folder (the path leads outside); more than 40 links in one path (the system's
// own bound, which a loop of links such as /usr/bin/X11 -> . reaches); and the system's /proc,
// whose links name open files and other programs' folders wherever they are. Folders of other
// file systems mounted beneath the folder are entered: a home folder on a partition of its own
// beneath a drive mapped to /, or a USB stick beneath a drive's folder, is an ordinary set-up.
//
// The file is opened as it is found, never looked up again by its path, so what was checked is
// what is read. Only a regular file is kept; anything else there (a folder, a FIFO or a device,
// opened without waiting and closed at once) is "missing".

#include "platform/files/own_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kova::files {

// How a path is looked up. Both give the same answer; the kernel's is one system call for a path
// that exists with the case given.
enum class Resolver {
    // openat2(2) with RESOLVE_BENEATH and RESOLVE_NO_MAGICLINKS: the system itself keeps the
    // look-up beneath the folder. A name missing with the case given is then looked for by
    // Walk. Where the system lacks openat2 (before Linux 5.6, or a sandbox that forbids it),
    // Walk does all of it.
    Kernel,
    // One name at a time from the folder, each opened with O_NOFOLLOW; links are read and
    // their texts walked here, under the same rules.
    Walk,
};

struct Beneath {
    enum class Outcome {
        Opened,
        Missing, // nothing there, not a regular file, or it cannot be read
        Outside, // a link leads outside the folder
        Refused, // more than 40 links on the way, or the system's /proc
    };
    Outcome outcome = Outcome::Missing;
    OwnFile file;                   // Opened: the file, open for reading
    std::filesystem::path relative; // Opened: `names` as found (their letter case on disk)
};

// The system's bound on the symbolic links that one path goes through (MAXSYMLINKS).
constexpr int kMaxPathLinks = 40;

// Opens the regular file that `names` lead to from `folder` (a descriptor of that folder, O_PATH
// is enough), beneath it. Nothing in the folder is written or changed.
Beneath openBeneath(int folder, const std::vector<std::string>& names, Resolver how = Resolver::Kernel);

} // namespace kova::files
