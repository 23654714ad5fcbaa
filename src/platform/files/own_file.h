#pragma once
// How the program opens its own files (the usage counter, the search batch, the listing): only
// a regular file, never through a symbolic link at the file's own name, and never waiting. A FIFO
// or a device in a file's place would make open() block until some other program opens its other
// end; such a file is refused at once, with the reason.

#include "platform/failure/failure.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

namespace kova::files {

// A file that cannot be read or written; the message names the file and the reason.
class FileError : public Failure {
public:
    explicit FileError(const std::string& message) : Failure(FailureKind::File, message) {}
};

// An open file, closed when it goes out of scope.
class OwnFile {
public:
    OwnFile() = default;
    explicit OwnFile(int fd) : fd_(fd) {}
    OwnFile(OwnFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnFile& operator=(OwnFile&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    ~OwnFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes the file; the error number of a failed close, else 0.
    int close();
    // The descriptor, which the caller now closes; the OwnFile is left empty.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Opens `file` with `flags` (O_RDONLY, or O_WRONLY with O_CREAT and perhaps O_EXCL). An empty
// OwnFile when the file does not exist and `flags` do not create it; otherwise raises FileError
// "Cannot <what> '<file>': <reason>." for a symbolic link, a FIFO, a device, a folder or a file
// that cannot be opened.
OwnFile openOwnFile(const std::filesystem::path& file, int flags, const char* what);

// Raises FileError "Cannot <what> '<file>': <reason>." for the error number `err`.
[[noreturn]] void failOnFile(const char* what, const std::filesystem::path& file, int err);

// Raises the same FileError when something other than a regular file exists at `file`; a
// symbolic link there is such a thing.
void refuseUnlessRegularOrMissing(const std::filesystem::path& file, const char* what);

// What a file of type `mode` (st_mode) that is not a regular file is, for a message: "a symbolic
// link", "a folder", "a FIFO", "a socket" or "a device".
const char* irregularKind(mode_t mode);

} // namespace kova::files
