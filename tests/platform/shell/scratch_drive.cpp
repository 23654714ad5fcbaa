/*
 * Builds a temporary folder tree, points the drive C variable at it for the life of the object,
 * and offers helpers that fill the tree and report it as sorted text. The constructor saves the
 * environment before it changes it, and the destructor puts it back before it removes the tree.
 */
#include "scratch_drive.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kova::test {

ScratchDrive::ScratchDrive()
{
    for (const char* name : {"KOVA_DRIVE_C", "KOVA_DRIVE_D", "HOME"}) {
        const char* value = std::getenv(name);
        // A variable that was unset is kept as nullopt, apart from an empty one, so that the
        // destructor unsets it again.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::string pattern = (fs::temp_directory_path() / "kova-shell-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    top_ = pattern;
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
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // A test may have locked a folder; open every folder again so the tree can be removed.
    std::error_code error;
    // The iterator enters a folder at increment, after the body has added the owner's rights, so a
    // locked folder is opened in time.
    for (fs::recursive_directory_iterator it(top_, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(top_, error);
}

void ScratchDrive::write(const fs::path& path, const std::string& content, int minutesAgo)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement; a later flush would replace the
    // time set below.
    std::ofstream(path, std::ios::binary) << content;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

std::string ScratchDrive::read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> ScratchDrive::tree(const fs::path& folder)
{
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied)) {
        std::string line = entry.path().lexically_relative(folder).string();
        // Links are tested first because is_directory and is_regular_file follow them to their
        // target.
        if (entry.is_symlink())
            line += "@";
        else if (entry.is_directory())
            line += "/";
        else if (entry.is_regular_file())
            line += "=" + read(entry.path());
        else
            line += "|"; // a FIFO, a device or a socket, never opened
        entries.push_back(line);
    }
    std::ranges::sort(entries);
    return entries;
}

} // namespace kova::test
