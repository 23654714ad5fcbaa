#pragma once
// A scratch folder for the tests of the program's own files.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kova::files::test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it when the object goes.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "kova-files-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch folder");
        folder_ = pattern;
    }
    ~Scratch()
    {
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    fs::path operator/(const std::string& name) const { return folder_ / name; }
    // Every entry's name, with its content for a regular file and a mark for anything else.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> all;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_symlink())
                all.push_back(name + "@");
            else if (entry.is_regular_file())
                all.push_back(name + "=" + read(entry.path()));
            else
                all.push_back(name + "?");
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    static std::string read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void write(const fs::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }

private:
    fs::path folder_;
};

} // namespace kova::files::test
