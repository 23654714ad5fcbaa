#include "platform/files/text_file.h"

#include "platform/files/atomic_file.h"
#include "platform/files/own_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kova::files {

std::string readWholeFile(const std::filesystem::path& file)
{
    const OwnFile opened = openOwnFile(file, O_RDONLY, "read");
    if (!opened)
        failOnFile("read", file, ENOENT);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(opened.get(), buffer, sizeof buffer);
        if (n == 0)
            return bytes;
        if (n < 0 && errno != EINTR)
            failOnFile("read", file, errno);
        if (n > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// The check before the rename refuses a link or another kind of file at the target with its
// reason; rename itself never follows a link, so a link put there after the check is replaced,
// not written through.
void writeWholeFile(const std::filesystem::path& file, std::string_view bytes)
{
    refuseUnlessRegularOrMissing(file, "write");
    AtomicFile out(file, true);
    int err = out.error();
    while (!bytes.empty() && err == 0) {
        const ssize_t n = ::write(out.fd(), bytes.data(), bytes.size());
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            err = n == 0 ? EIO : errno;
    }
    if (err == 0)
        err = out.commit();
    if (err != 0)
        failOnFile("write", file, err);
}

} // namespace kova::files
