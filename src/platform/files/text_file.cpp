#include "platform/files/text_file.h"

#include "platform/files/record_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kova::files {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& file, int err)
{
    throw FileError(std::string("Cannot ") + what + " '" + file.string() + "': " + std::strerror(err) + ".");
}

} // namespace

std::string readWholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        fail("read", file, errno ? errno : ENOENT);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        fail("read", file, errno ? errno : EIO);
    return bytes;
}

void writeWholeFile(const std::filesystem::path& file, std::string_view bytes)
{
    const std::filesystem::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            fail("write", file, errno ? errno : EACCES);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            const int err = errno ? errno : EIO;
            std::remove(temporary.c_str());
            fail("write", file, err);
        }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        const int err = errno;
        std::remove(temporary.c_str());
        fail("write", file, err);
    }
}

} // namespace kova::files
