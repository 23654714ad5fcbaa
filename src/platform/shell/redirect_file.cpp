#include "platform/shell/redirect_file.h"

#include "platform/files/own_file.h"
#include "platform/shell/command_error.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <span>

namespace kova::shell {
namespace {

// The temporary file being written, for removal when a signal ends the program. One at a time:
// a batch runs its lines one after another.
volatile std::sig_atomic_t pendingFolder = -1;
char pendingName[32];

void removePendingAndStop(int signal)
{
    if (pendingFolder >= 0)
        ::unlinkat(pendingFolder, pendingName, 0);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Removes the pending file on the signals that end a console program early; a signal that the
// program was started to ignore stays ignored.
void watchSignals()
{
    static const bool installed = [] {
        for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
            struct sigaction previous {};
            ::sigaction(signal, nullptr, &previous);
            if (previous.sa_handler == SIG_IGN)
                continue;
            struct sigaction action {};
            action.sa_handler = removePendingAndStop;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

} // namespace

RedirectFile::RedirectFile(const DrivePath& target)
{
    shown_ = target.windowsText();
    if (target.names.empty())
        throw CommandError("The file name is missing after >.");
    name_ = target.names.back();
    if (name_.find('\0') != std::string::npos)
        throw CommandError("The file name is not valid: " + shown_);
    folder_ = openFolder(target.root, std::span(target.names).first(target.names.size() - 1));
    if (!folder_)
        throw CommandError("The system cannot find the path specified: " + shown_);
    struct stat existing {};
    if (::fstatat(folder_.get(), name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode))
        throw CommandError("Access is denied: " + shown_ + " is " + files::irregularKind(existing.st_mode) + ", not a regular file.");

    watchSignals();
    std::random_device random;
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        temporaryName_ = ".kova-cmd-";
        for (int i = 0; i < 8; ++i)
            temporaryName_ += kLetters[random() % kLetters.size()];
        file_ = UniqueFd(::openat(folder_.get(), temporaryName_.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file_ && errno != EEXIST)
            break;
    }
    if (!file_)
        throw CommandError("Cannot write " + shown_ + ": " + std::strerror(errno));
    struct stat written {};
    ::fstat(file_.get(), &written);
    id_ = {written.st_dev, written.st_ino};
    std::strcpy(pendingName, temporaryName_.c_str());
    pendingFolder = folder_.get();
}

RedirectFile::~RedirectFile()
{
    pendingFolder = -1;
    if (!committed_ && file_)
        ::unlinkat(folder_.get(), temporaryName_.c_str(), 0);
}

void RedirectFile::write(std::string_view bytes)
{
    while (!bytes.empty() && writeError_ == 0) {
        const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
        if (written >= 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
        else if (errno != EINTR)
            writeError_ = errno;
    }
}

void RedirectFile::commit()
{
    if (writeError_ != 0)
        throw CommandError("Cannot write " + shown_ + ": " + std::strerror(writeError_));
    if (::renameat(folder_.get(), temporaryName_.c_str(), folder_.get(), name_.c_str()) != 0)
        throw CommandError("Cannot write " + shown_ + ": " + std::strerror(errno));
    committed_ = true;
    pendingFolder = -1;
}

} // namespace kova::shell
