#pragma once
// The search under DIR: the files of a folder, and with subfolders of every folder below it,
// whose names match a pattern.
//
// It reads folders with readdir and takes an entry's kind from the folder entry itself where the
// file system gives it, so that an entry that does not match costs no stat call. Symbolic links
// are never followed: a link whose name matches is listed as the link it is, and a link to a
// folder is not searched, so a link loop cannot make the search loop and a link out of the drive
// cannot lead it there. A folder that cannot be opened or read is passed over.

#include "platform/shell/listing_lines.h"
#include "platform/files/own_file.h"
#include "platform/shell/wildcard.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kova::shell {

// A file's identity on its file system.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
};

struct SearchOptions {
    bool subfolders = false;    // the folders below too
    bool newestFirst = false;   // the newest file of a folder first; otherwise by name
    std::optional<FileId> skip; // a file never listed: the listing that is being written
};

// Called for each folder that holds matching files, with the folder's components below the
// search's start (`names` as given, extended by the subfolders) and its files in listing order.
using FolderFound = std::function<void(const std::vector<std::string>& names, const std::vector<ListedFile>& files)>;

// Searches `folder`, which it takes over; each folder comes before the folders below it, and
// those follow in the order of their names. An entry whose name a Windows path cannot carry (a
// control character, a `\`) is passed over: a reader could not name it again.
void searchFolder(files::OwnFile folder, std::vector<std::string>& names, const Wildcard& pattern,
                  const SearchOptions& options, const FolderFound& found);

} // namespace kova::shell
