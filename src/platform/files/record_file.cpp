#include "platform/files/record_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kova::files {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& file, int err)
{
    throw FileError(std::string("Cannot ") + what + " '" + file.string() + "': " + std::strerror(err) + ".");
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::vector<std::uint8_t> readRecord(const std::filesystem::path& file, std::size_t size, std::uint64_t number)
{
    std::vector<std::uint8_t> record(size, 0);
    Descriptor d{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0) {
        if (errno == ENOENT)
            return record;
        fail("read", file, errno);
    }
    const auto offset = static_cast<off_t>((number - 1) * size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(d.fd, record.data() + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("read", file, errno);
        if (n == 0)
            break; // the rest of the record lies past the end: zeros
        done += static_cast<std::size_t>(n);
    }
    return record;
}

void writeRecord(const std::filesystem::path& file, std::uint64_t number, const std::vector<std::uint8_t>& record)
{
    Descriptor d{::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)};
    if (d.fd < 0)
        fail("write", file, errno);
    const auto offset = static_cast<off_t>((number - 1) * record.size());
    std::size_t done = 0;
    while (done < record.size()) {
        ssize_t n = ::pwrite(d.fd, record.data() + done, record.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("write", file, n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    if (::close(d.fd) != 0) {
        d.fd = -1;
        fail("write", file, errno);
    }
    d.fd = -1;
}

} // namespace kova::files
