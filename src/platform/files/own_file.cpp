#include "platform/files/own_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace kova::files {
namespace {

// The reason that refuses a file of type `mode`, which is not a regular file.
std::string reasonFor(mode_t mode)
{
    return std::string("it is ") + irregularKind(mode) + ", not a regular file";
}

[[noreturn]] void failWithReason(const char* what, const std::filesystem::path& file, const std::string& reason)
{
    throw FileError(std::string("Cannot ") + what + " '" + file.string() + "': " + reason + ".");
}

} // namespace

int OwnFile::close()
{
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}

void failOnFile(const char* what, const std::filesystem::path& file, int err)
{
    struct stat status {};
    switch (err) {
    case ELOOP: // O_NOFOLLOW met a link at the file's own name, or the folders above it loop
        if (::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            failWithReason(what, file, reasonFor(S_IFLNK));
        failWithReason(what, file, std::strerror(err));
    case EISDIR:
        failWithReason(what, file, reasonFor(S_IFDIR));
    case ENXIO: // a FIFO without a reader, or a device without its hardware, opened for writing
        failWithReason(what, file, "it is a FIFO or a device, not a regular file");
    default:
        failWithReason(what, file, std::strerror(err));
    }
}

// O_NONBLOCK makes the open of a FIFO or a device return at once; once the file is known to be
// regular, the flag is cleared again (it changes nothing for a regular file, but the descriptor is
// then an ordinary one). O_NOCTTY keeps a terminal in the file's place from becoming the
// program's controlling terminal before it is refused.
OwnFile openOwnFile(const std::filesystem::path& file, int flags, const char* what)
{
    OwnFile opened(::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!opened) {
        if (errno == ENOENT && (flags & O_CREAT) == 0)
            return {};
        failOnFile(what, file, errno);
    }
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0)
        failOnFile(what, file, errno);
    if (!S_ISREG(status.st_mode))
        failWithReason(what, file, reasonFor(status.st_mode));
    const int descriptorFlags = ::fcntl(opened.get(), F_GETFL);
    if (descriptorFlags < 0 || ::fcntl(opened.get(), F_SETFL, descriptorFlags & ~O_NONBLOCK) != 0)
        failOnFile(what, file, errno);
    return opened;
}

void refuseUnlessRegularOrMissing(const std::filesystem::path& file, const char* what)
{
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return;
        failOnFile(what, file, errno);
    }
    if (!S_ISREG(status.st_mode))
        failWithReason(what, file, reasonFor(status.st_mode));
}

const char* irregularKind(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

} // namespace kova::files
