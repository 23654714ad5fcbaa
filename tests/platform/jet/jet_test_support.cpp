/*
 * Gives the tests their fixture bytes, temporary files and a full read of a database. A typical
 * test loads a fixture into memory, alters it with the little-endian writers, puts it in a scratch
 * file and opens that path. The full read lets errors from opening through to the caller but
 * absorbs engine errors from single tables, relationships and queries.
 */
#include "jet_test_support.h"

#include "platform/jet/database.h"
#include "platform/jet/relationships.h"
#include "platform/jet/saved_queries.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kova::jet::test {

std::filesystem::path fixture(const std::string& relative)
{
    return std::filesystem::path(KOVA_FIXTURES) / "real" / relative;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScratchFile::ScratchFile(const std::vector<std::uint8_t>& bytes)
{
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("kova-jet-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    path_ = folder_ / "scratch.mdb";
    // The stream closes when the constructor ends, so the bytes are on file before a caller can
    // use the path.
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ScratchFile::~ScratchFile()
{
    // With the error code, a failed removal is ignored instead of throwing out of a destructor,
    // which would end the process.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::uint64_t readEverything(const std::filesystem::path& path, const std::string& password)
{
    Database db(path, password);
    std::uint64_t records = 0;
    for (const CatalogEntry& entry : db.tables()) {
        if (entry.type == ObjectType::LinkedTable)
            continue;
        // Records read before a table fails stay in the total.
        try {
            auto table = db.table(entry);
            TableCursor cursor = db.cursor(*table);
            cursor.count();
            for (std::uint64_t i = 0; cursor.seek(i); ++i) {
                db.values(*table, cursor.row());
                ++records;
            }
        } catch (const Error&) {
            // A damaged table fails on its own; the other tables are still read.
        }
    }
    // The relationships and the saved queries, each failing on its own too.
    try {
        groupRelationships(readRelationshipRows(db));
    } catch (const Error&) {
    }
    try {
        assembleQueries(db.queries(), readQueryRows(db));
    } catch (const Error&) {
    }
    return records;
}

void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Low half first: 0x12345678 is stored as 78 56 34 12. An offset past the end throws
// std::out_of_range through at().
void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    put16(bytes, offset, static_cast<std::uint16_t>(value));
    put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace kova::jet::test
