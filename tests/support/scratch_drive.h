#pragma once
// A fresh folder that stands for drive C ($KOVA_DRIVE_C) for the life of a test, with the
// variable restored afterwards; and the paths of the fixture files.

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kova::test {

std::filesystem::path fixture(const std::string& relative); // under real/
std::filesystem::path expected(const std::string& relative); // under expected/

class ScratchDrive {
public:
    ScratchDrive();
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Copies a fixture to `relative` below the drive's root; returns the native path.
    std::filesystem::path copy(const std::string& fixtureName, const std::string& relative);
    std::vector<std::uint8_t> read(const std::string& relative) const;
    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path root_;
    QByteArray previous_;
    bool hadPrevious_;
};

} // namespace kova::test
