/*
 * Points the drive variables of the whole process at a temporary tree and puts them back
 * afterwards. The old values are saved before the first change. As the environment is shared,
 * drives that exist together must be destroyed in the reverse order of their making.
 */
#include "support/scratch_drive.h"

#include "support/fixtures.h"

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace kova::test {

ScratchDrive::ScratchDrive()
{
    // HOME is saved but left as it is, so that a test may change it and still have it restored.
    for (const char* name : {"KOVA_DRIVE_C", "KOVA_DRIVE_D", "HOME"}) {
        const char* value = std::getenv(name);
        // A variable that was unset is kept apart from one set to an empty value, so it can be
        // unset again.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    root_ = top_ / "C";
    outside_ = top_ / "outside";
    work_ = top_ / "work";
    for (const fs::path& folder : {root_, outside_, work_})
        fs::create_directory(folder);
    setenv("KOVA_DRIVE_C", root_.c_str(), 1);
    unsetenv("KOVA_DRIVE_D");
}

ScratchDrive::~ScratchDrive()
{
    // This runs before the members are destroyed, so the variables are back before top_ removes
    // the tree.
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

fs::path ScratchDrive::copy(const std::string& fixtureName, const std::string& relative) const
{
    const fs::path target = root_ / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(fixture(fixtureName), target, fs::copy_options::overwrite_existing);
    // copy_file takes over the fixture's permissions, which may be read-only, so they are replaced
    // with read and write for the owner.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    return target;
}

std::vector<std::uint8_t> ScratchDrive::read(const std::string& relative) const
{
    const std::string bytes = readFile(root_ / relative);
    return {bytes.begin(), bytes.end()};
}

void ScratchDrive::write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const
{
    const fs::path target = root_ / relative;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kova::test
