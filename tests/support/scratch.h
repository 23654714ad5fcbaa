#pragma once
// Scratch files for the tests, without Qt: a fresh folder removed with all it holds, and a file's
// bytes written, read back and listed.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kova::test {

// Writes `content` to `path` (created with its folders), last changed `minutesAgo` minutes ago.
void writeFile(const std::filesystem::path& path, const std::string& content = "x", int minutesAgo = 0);
std::string readFile(const std::filesystem::path& path);
// Every entry below `folder`, as "relative/path" with a mark for its kind: "/" for a folder,
// "@" for a link, "|" for a FIFO, a device or a socket, and for a file its content after "=".
// Links are not followed, and nothing but a regular file is opened.
std::vector<std::string> fileTree(const std::filesystem::path& folder);

// A fresh folder under the temporary folder, removed with everything in it when the object goes,
// folders a test locked included.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The names in the folder.
    std::set<std::string> names() const;
    // The folder's own entries, sorted: a name, with "=" and the content for a regular file, "@"
    // for a link and "?" for anything else.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

} // namespace kova::test
