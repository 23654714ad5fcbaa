#include "platform/files/own_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace kova::files {
namespace {

// What a file of type `mode` is, for a message; nullptr for a regular file.
const char* kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISLNK(mode))
        return "it is a symbolic link, not a regular file";
    if (S_ISDIR(mode))
        return "it is a folder, not a regular file";
    if (S_ISFIFO(mode))
        return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is a device, not a regular file";
}

[[noreturn]] void failWithReason(const char* what, const std::filesystem::path& file, const char* reason)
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
    switch (err) {
    case ELOOP: // O_NOFOLLOW met a link at the file's own name
        failWithReason(what, file, kindOf(S_IFLNK));
    case EISDIR:
        failWithReason(what, file, kindOf(S_IFDIR));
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
    if (const char* kind = kindOf(status.st_mode))
        failWithReason(what, file, kind);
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
    if (const char* kind = kindOf(status.st_mode))
        failWithReason(what, file, kind);
}

} // namespace kova::files
