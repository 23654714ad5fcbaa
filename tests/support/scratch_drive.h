#pragma once
// A fresh folder tree for one test: `root()` stands for drive C ($KOVA_DRIVE_C), `outside()` lies
// next to it, on no drive, for what a command must never reach, and `work()` holds the test's own
// files. KOVA_DRIVE_D is unset; the drive variables and HOME are restored and the tree removed
// afterwards.

#include "support/scratch.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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

    // Copies a fixture (a path under real/) to `relative` below the drive's root, writable by
    // its owner; returns the native path.
    std::filesystem::path copy(const std::string& fixtureName, const std::string& relative) const;
    // The bytes of the file at `relative` below the root; writing creates its folders.
    std::vector<std::uint8_t> read(const std::string& relative) const;
    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    ScratchFolder top_;
    std::filesystem::path root_;
    std::filesystem::path outside_;
    std::filesystem::path work_;
};

} // namespace kova::test
