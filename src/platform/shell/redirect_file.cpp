/*
 * Sends a command's output to a file that replaces the target only at the end. The constructor
 * checks the target and opens the new file beside it, write() adds bytes and remembers the first
 * error instead of throwing, and commit() reports that error or completes the replacement. Without
 * a commit() the target keeps its previous content.
 */
#include "platform/shell/redirect_file.h"

#include "platform/files/own_file.h"
#include "platform/shell/command_error.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <span>

namespace kova::shell {

RedirectFile::RedirectFile(const DrivePath& target)
{
    shown_ = target.windowsText();
    if (target.names.empty())
        throw CommandError("The file name is missing after >.");
    const std::string& name = target.names.back();
    // c_str() ends at the first NUL, so the calls below would act on a shorter name than the one
    // shown in messages.
    if (name.find('\0') != std::string::npos)
        throw CommandError("The file name is not valid: " + shown_);
    const files::OwnFile folder = openFolder(target.root, std::span(target.names).first(target.names.size() - 1));
    if (!folder)
        throw CommandError("The system cannot find the path specified: " + shown_);
    // A failed look-up passes, since a target that does not exist yet is the normal case.
    struct stat existing {};
    if (::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode))
        throw CommandError("Access is denied: " + shown_ + " is " + files::irregularKind(existing.st_mode) + ", not a regular file.");

    // The listing is the user's file: on the disk before it replaces the previous one.
    file_ = std::make_unique<files::AtomicFile>(folder.get(), name, true);
    if (file_->error() != 0)
        throw CommandError("Cannot write " + shown_ + ": " + std::strerror(file_->error()));
    struct stat written {};
    ::fstat(file_->fd(), &written);
    id_ = {written.st_dev, written.st_ino};
}

void RedirectFile::write(std::string_view bytes)
{
    // One call may take only part of the bytes, so the loop goes on with the rest; an interrupted
    // call is repeated.
    while (!bytes.empty() && writeError_ == 0) {
        const ssize_t written = ::write(file_->fd(), bytes.data(), bytes.size());
        if (written >= 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
        else if (errno != EINTR)
            writeError_ = errno;
    }
}

void RedirectFile::commit()
{
    // Must come before the rename, or a listing cut short would replace the previous file.
    if (writeError_ != 0)
        throw CommandError("Cannot write " + shown_ + ": " + std::strerror(writeError_));
    if (const int err = file_->commit(); err != 0)
        throw CommandError("Cannot write " + shown_ + ": " + std::strerror(err));
}

} // namespace kova::shell
