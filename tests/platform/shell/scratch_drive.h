#pragma once
// A fresh folder tree for one test: `root()` stands for drive C ($KOVA_DRIVE_C), `outside()` lies
// next to it, on no drive, for what a command must never reach, and `work()` holds the test's own
// files. The drive variables and HOME are restored and the tree removed afterwards.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kova::test {

class ScratchDrive {
public:
    ScratchDrive();
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& outside() const { return outside_; }
    const std::filesystem::path& work() const { return work_; }

    // Writes `content` to `path` (created with its folders), last changed `minutesAgo` minutes ago.
    static void write(const std::filesystem::path& path, const std::string& content = "x", int minutesAgo = 0);
    static std::string read(const std::filesystem::path& path);
    // Every entry below `folder`, as "relative/path" with a mark for its kind: "/" for a folder,
    // "@" for a link, "|" for a FIFO, a device or a socket, and for a file its content after "=".
    // Links are not followed, and nothing but a regular file is opened.
    static std::vector<std::string> tree(const std::filesystem::path& folder);

private:
    std::filesystem::path top_;
    std::filesystem::path root_;
    std::filesystem::path outside_;
    std::filesystem::path work_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace kova::test
