/*
 * Joins a program's name to the running executable's folder, once per name and under a mutex, and
 * returns the stored text from then on.
 */
#include "support/built_program.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace kova::test {

const char* builtProgram(const char* name)
{
    static const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    static std::mutex mutex;
    static std::map<std::string, std::string> paths; // a node keeps its place: the texts stay valid
    const std::lock_guard lock(mutex);
    auto [at, added] = paths.try_emplace(name);
    // Filled only once: assigning again could move the text under pointers already handed out.
    if (added)
        at->second = (folder / name).string();
    return at->second.c_str();
}

} // namespace kova::test
