/*
 * Gives tests real files to work on and turns folders into sorted lists of strings that can be
 * compared whole. ScratchFolder owns its tree from construction to destruction; the free functions
 * work on any path.
 */
#include "support/scratch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kova::test {

void writeFile(const fs::path& path, const std::string& content, int minutesAgo)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, before the time is set; a later
    // write would change the time again.
    std::ofstream(path, std::ios::binary) << content;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A missing file and an empty one both give an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> fileTree(const fs::path& folder)
{
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied)) {
        // The path is cut as text, without following links: /t/a/b below /t becomes "a/b".
        std::string line = entry.path().lexically_relative(folder).string();
        // Links are tested first because the other tests follow them and would take a link to a
        // folder for a folder.
        if (entry.is_symlink())
            line += "@";
        else if (entry.is_directory())
            line += "/";
        else if (entry.is_regular_file())
            line += "=" + readFile(entry.path());
        else
            line += "|"; // a FIFO, a device or a socket, never opened
        entries.push_back(line);
    }
    std::ranges::sort(entries);
    return entries;
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "kova-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // A test may have locked a folder; open every folder again so the tree can be removed.
    std::error_code error;
    // The top folder comes first, or the walk could not enter it. In the loop too, a folder is
    // opened up while the iterator stands on it, before the next step goes down into it. Links are
    // passed over, as changing permissions through one would reach outside the tree.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    for (fs::recursive_directory_iterator it(path_, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    // Errors are dropped here, because a destructor must not throw.
    fs::remove_all(path_, error);
}

std::set<std::string> ScratchFolder::names() const
{
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_))
        found.insert(entry.path().filename().string());
    return found;
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> all;
    // Unlike fileTree this stays on one level, and a folder gets "?" like a socket or a FIFO.
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            all.push_back(name + "@");
        else if (entry.is_regular_file())
            all.push_back(name + "=" + readFile(entry.path()));
        else
            all.push_back(name + "?");
    }
    std::ranges::sort(all);
    return all;
}

} // namespace kova::test
