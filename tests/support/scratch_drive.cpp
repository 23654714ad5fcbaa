#include "support/scratch_drive.h"

#include <QtGlobal>

#include <fstream>
#include <iterator>
#include <random>

namespace kova::test {

std::filesystem::path fixture(const std::string& relative)
{
    return std::filesystem::path(KOVA_FIXTURES) / "real" / relative;
}

std::filesystem::path expected(const std::string& relative)
{
    return std::filesystem::path(KOVA_FIXTURES) / "expected" / relative;
}

ScratchDrive::ScratchDrive()
    : previous_(qgetenv("KOVA_DRIVE_C")), hadPrevious_(qEnvironmentVariableIsSet("KOVA_DRIVE_C"))
{
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() / ("kova-drive-c-" + std::to_string(random()));
    std::filesystem::create_directories(root_);
    qputenv("KOVA_DRIVE_C", QByteArray::fromStdString(root_.string()));
}

ScratchDrive::~ScratchDrive()
{
    if (hadPrevious_)
        qputenv("KOVA_DRIVE_C", previous_);
    else
        qunsetenv("KOVA_DRIVE_C");
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path ScratchDrive::copy(const std::string& fixtureName, const std::string& relative)
{
    const std::filesystem::path target = root_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(fixture(fixtureName), target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return target;
}

std::vector<std::uint8_t> ScratchDrive::read(const std::string& relative) const
{
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ScratchDrive::write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const
{
    const std::filesystem::path target = root_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kova::test
