#include "platform/files/atomic_file.h"

#include "platform/files/temporary_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace kova::files {
namespace {

// The mode that open() gives a new file asked for with 0666: 0666 less the umask. Read from the
// kernel's view of the process, since umask() itself can only be read by changing it, which
// would race with other threads creating files.
mode_t defaultMode()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:"))
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// The mode and ownership for the file `fd` that replaces `name` (see the header); 0 or errno.
int applyMode(int fd, int folder, const std::string& name, bool keepPrivate)
{
    struct stat target {};
    if (::fstatat(folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(target.st_mode))
        return ::fchmod(fd, keepPrivate ? 0600 : defaultMode()) == 0 ? 0 : errno;
    mode_t mode = target.st_mode & 0777;
    struct stat own {};
    if (::fstat(fd, &own) != 0)
        return errno;
    if (own.st_uid != target.st_uid || own.st_gid != target.st_gid) {
        if (::fchown(fd, target.st_uid, target.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), target.st_gid) != 0)
            mode &= ~mode_t{0070};
    }
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

} // namespace

AtomicFile::AtomicFile(int folder, const std::string& name, bool durable) : name_(name), durable_(durable)
{
    folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0)
        error_ = errno;
    else
        create();
}

AtomicFile::AtomicFile(const std::filesystem::path& target, bool durable)
    : name_(target.filename().string()), durable_(durable)
{
    const std::filesystem::path parent = target.parent_path();
    folder_ = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        error_ = errno;
    else if (name_.empty() || name_ == "." || name_ == "..")
        error_ = EISDIR;
    else
        create();
}

AtomicFile::~AtomicFile()
{
    discard();
    if (folder_ >= 0)
        ::close(folder_);
}

// A random name, created with O_EXCL: a name that some file already has is tried again.
void AtomicFile::create()
{
    std::random_device random;
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".kova-";
        for (int i = 0; i < 8; ++i)
            name += kLetters[random() % kLetters.size()];
        // Registered before it exists, so that no moment passes in which a signal would leave it.
        slot_ = registerTemporaryFile(folder_, name);
        if (slot_ < 0) {
            error_ = EMFILE;
            return;
        }
        fd_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            temporary_ = std::move(name);
            return;
        }
        error_ = errno;
        forgetTemporaryFile(std::exchange(slot_, -1));
        if (error_ != EEXIST)
            return;
    }
}

int AtomicFile::commit()
{
    if (fd_ < 0)
        return error_ != 0 ? error_ : EBADF;
    const int err = finish();
    if (err != 0)
        discard();
    return err;
}

int AtomicFile::finish()
{
    if (const int err = applyMode(fd_, folder_, name_, private_); err != 0)
        return err;
    if (durable_ && ::fsync(fd_) != 0)
        return errno;
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0 && errno != EINTR)
        return errno;
    const int renamed = keepExisting_ ? ::renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE)
                                      : ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str());
    if (renamed != 0)
        return errno;
    forgetTemporaryFile(std::exchange(slot_, -1));
    temporary_.clear();
    // The new name is on the disk once the folder is; a failure here leaves the file in place.
    if (durable_)
        ::fsync(folder_);
    return 0;
}

void AtomicFile::discard()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temporary_.empty())
        ::unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    forgetTemporaryFile(std::exchange(slot_, -1));
}

} // namespace kova::files
