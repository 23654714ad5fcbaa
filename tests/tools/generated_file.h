#pragma once
// A generated database in a fresh scratch folder, removed with the folder when the object goes.

#include "generator.h"

#include <filesystem>

namespace kova::generator::test {

class GeneratedFile {
public:
    explicit GeneratedFile(const DatabaseDescription& database);
    ~GeneratedFile();
    GeneratedFile(const GeneratedFile&) = delete;
    GeneratedFile& operator=(const GeneratedFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// Columns of every kind; Text columns are 30 characters long.
std::vector<ColumnDescription> everyKind();

} // namespace kova::generator::test
