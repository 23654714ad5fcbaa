/*
 * Locates the test data under KOVA_FIXTURES and turns it into plain strings and JSON that tests
 * can compare. The names expectationFiles lists are relative to expected/, so each can go straight
 * into readExpectation.
 */
#include "support/fixtures.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace kova::test {

fs::path fixture(const std::string& relative)
{
    return fs::path(KOVA_FIXTURES) / "real" / relative;
}

fs::path expected(const std::string& relative)
{
    return fs::path(KOVA_FIXTURES) / "expected" / relative;
}

std::vector<std::string> expectationFiles()
{
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path root = fs::path(KOVA_FIXTURES) / "expected";
    // With the error_code overloads a missing expected/ folder gives an empty list instead of an
    // exception.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json")
            files.push_back(fs::relative(it->path(), root).generic_string());
    // Directory iteration has no defined order, so the sort makes the list the same on every
    // machine.
    std::ranges::sort(files);
    return files;
}

nlohmann::json readExpectation(const std::string& relative)
{
    std::ifstream in(expected(relative), std::ios::binary);
    if (!in)
        return nlohmann::json(nlohmann::json::value_t::discarded);
    // The false turns parse exceptions off, so malformed JSON comes back as a discarded value,
    // just like a file that did not open.
    return nlohmann::json::parse(in, nullptr, false);
}

std::string compact(const nlohmann::json& value)
{
    // An indent of -1 keeps everything on one line. Without the replace handler, dump would throw
    // on invalid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string digestOf(const std::vector<std::string>& records)
{
    sha256_ctx context;
    sha256_init(&context);
    // LF goes between records and not after the last: {"a", "b"} hashes the three bytes a, LF, b.
    // No records and one empty record therefore give the same digest.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            sha256_update(&context, 1, reinterpret_cast<const std::uint8_t*>("\n"));
        sha256_update(&context, records[i].size(), reinterpret_cast<const std::uint8_t*>(records[i].data()));
    }
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

} // namespace kova::test
