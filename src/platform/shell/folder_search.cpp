/*
 * Walks a folder tree from the top down and reports matching files in sorted order. searchFolder
 * reads a folder into two lists, closes the stream, calls `found` if there are files, and then
 * calls itself for the subfolders. The whole recursion shares `names` as its current path: a level
 * adds a name before it descends and removes it afterwards.
 */
#include "platform/shell/folder_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace kova::shell {
namespace {

bool fitsWindowsPath(std::string_view name)
{
    return std::ranges::none_of(name, [](char c) {
        // Unsigned, since bytes from 0x80 up can be negative as char and would then count as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '\\';
    });
}

bool newer(const ListedFile& a, const ListedFile& b)
{
    if (a.modified.tv_sec != b.modified.tv_sec)
        return a.modified.tv_sec > b.modified.tv_sec;
    if (a.modified.tv_nsec != b.modified.tv_nsec)
        return a.modified.tv_nsec > b.modified.tv_nsec;
    // Equal times fall back to the name, so the result does not depend on the order in which
    // readdir delivers.
    return a.name < b.name;
}

// Closes a folder stream however the search leaves it.
struct FolderStream {
    DIR* stream;
    ~FolderStream() { ::closedir(stream); }
};

} // namespace

void searchFolder(files::OwnFile folder, std::vector<std::string>& names, const Wildcard& pattern,
                  const SearchOptions& options, const FolderFound& found)
{
    // The stream takes `folder`; a second descriptor stays open to reach the subfolders after
    // the stream and its buffer are gone, so that a deep tree holds one descriptor per level.
    files::OwnFile parent(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    DIR* stream = parent ? ::fdopendir(folder.get()) : nullptr;
    if (stream == nullptr)
        return;
    // closedir will close this descriptor, so `folder` gives it up. Until fdopendir has succeeded
    // it stays the owner and closes it on the early return.
    folder.release();

    std::vector<ListedFile> files;
    std::vector<std::string> subfolders;
    {
        const FolderStream open{stream};
        while (const dirent* entry = ::readdir(stream)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            unsigned char kind = entry->d_type;
            struct stat info {};
            bool known = false;
            if (kind == DT_UNKNOWN) {
                if (::fstatat(parent.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                kind = static_cast<unsigned char>(IFTODT(info.st_mode));
                known = true;
            }
            // The pattern applies to files and not to folders: a search for "*.txt" goes down into
            // "Old" too.
            if (kind == DT_DIR) {
                if (options.subfolders && fitsWindowsPath(name))
                    subfolders.emplace_back(name);
                continue;
            }
            if ((kind != DT_REG && kind != DT_LNK) || !pattern.matches(name) || !fitsWindowsPath(name))
                continue;
            if (!known && ::fstatat(parent.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // Compared by identity and not by name, so a hard link to the file is left out as
            // well.
            if (options.skip && options.skip->device == info.st_dev && options.skip->inode == info.st_ino)
                continue;
            files.push_back({std::string(name), static_cast<std::uint64_t>(info.st_size), info.st_mtim,
                             S_ISLNK(info.st_mode)});
        }
    }

    if (!files.empty()) {
        // Names are ordered by byte value: "B.txt" comes before "a.txt".
        if (options.newestFirst)
            std::ranges::sort(files, newer);
        else
            std::ranges::sort(files, {}, &ListedFile::name);
        found(names, files);
    }
    std::ranges::sort(subfolders);
    for (const std::string& subfolder : subfolders) {
        // The entry may have been replaced by a link since it was read, hence O_NOFOLLOW here too.
        files::OwnFile child(::openat(parent.get(), subfolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child)
            continue;
        names.push_back(subfolder);
        searchFolder(std::move(child), names, pattern, options, found);
        names.pop_back();
    }
}

} // namespace kova::shell
