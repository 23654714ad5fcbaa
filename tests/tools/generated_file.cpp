/*
 * Writes a described database into a scratch folder of its own, whose lifetime is that of the
 * object, and supplies a column list for the tests.
 */
#include "generated_file.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kova::generator::test {

GeneratedFile::GeneratedFile(const DatabaseDescription& database)
{
    // mkdtemp() replaces the six X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kova-generator-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a scratch folder");
    folder_ = pattern;
    path_ = folder_ / "generated.mdb";
    writeDatabase(database, path_);
}

GeneratedFile::~GeneratedFile()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<ColumnDescription> everyKind()
{
    return {
        {"Flag", ColumnKind::YesNo},     {"Small", ColumnKind::Byte},    {"Whole", ColumnKind::Integer},
        {"Count", ColumnKind::Long},     {"Price", ColumnKind::Currency}, {"Ratio", ColumnKind::Single},
        {"Measure", ColumnKind::Double}, {"When", ColumnKind::DateTime}, {"Label", ColumnKind::Text, 30},
        {"Notes", ColumnKind::Memo},     {"Picture", ColumnKind::Ole},   {"Key", ColumnKind::Guid},
    };
}

} // namespace kova::generator::test
