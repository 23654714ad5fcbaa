#include "platform/files/open_beneath.h"

#include "platform/files/windows_path.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kova::files {
namespace {

using Outcome = Beneath::Outcome;

// The file found is only read. O_NONBLOCK: should a FIFO or a device have taken its place since
// it was found, the open returns at once instead of waiting for its other end.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// An outcome with no file.
Beneath without(Outcome outcome)
{
    Beneath beneath;
    beneath.outcome = outcome;
    return beneath;
}

bool onProc(int fd)
{
    struct statfs info {};
    return ::fstatfs(fd, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// What the entry `found` (open with O_PATH, which reads nothing) at `relative` comes to: only a
// regular file is taken, and nothing of /proc. It is then opened for reading by `reopen`, which
// must give the same file (else something replaced it in between, and it is missing), so that
// a FIFO or a device is never opened at all.
Beneath taken(const OwnFile& found, std::filesystem::path relative, const std::function<int()>& reopen)
{
    struct stat st {};
    if (::fstat(found.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (onProc(found.get()))
        return without(Outcome::Refused);
    OwnFile file(reopen());
    struct stat again {};
    if (!file || ::fstat(file.get(), &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino)
        return {};
    Beneath opened = without(Outcome::Opened);
    opened.file = std::move(file);
    opened.relative = std::move(relative);
    return opened;
}

// The folders listed during one look-up, so that each is read once however often a loop of
// links comes back to it: per folder (by device and inode), each entry's name by its folded form,
// or nothing where several entries fold alike.
class Listings {
public:
    // The name of the single entry of `folder` that equals `name` case-insensitively; nothing
    // when none or several do, or the folder cannot be read.
    std::optional<std::string> match(int folder, const std::string& name)
    {
        struct stat st {};
        if (::fstat(folder, &st) != 0)
            return std::nullopt;
        auto [it, added] = folders_.try_emplace({st.st_dev, st.st_ino});
        if (added)
            it->second = list(folder);
        const auto entry = it->second.find(foldedName(name));
        return entry == it->second.end() ? std::nullopt : entry->second;
    }

private:
    using Entries = std::unordered_map<std::wstring, std::optional<std::string>>;

    static Entries list(int folder)
    {
        Entries entries;
        const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return entries;
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
        if (!dir) {
            ::close(fd);
            return entries;
        }
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const auto [it, added] = entries.try_emplace(foldedName(name), std::string(name));
            if (!added)
                it->second = std::nullopt;
        }
        if (errno != 0)
            entries.clear();
        return entries;
    }

    std::map<std::pair<dev_t, ino_t>, Entries> folders_;
};

// The text of the symbolic link `name` in `folder`; nothing when it is not a link.
std::optional<std::string> linkText(int folder, const std::string& name)
{
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (length < 0 || static_cast<std::size_t>(length) >= text.size())
        return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A name to look up: one of the path's, matched in any letter case, or one of a link's text.
struct Step {
    std::string name;
    bool ofPath;
};

// `name` in `folder`, as a folder unless it is the last name; a symbolic link is not followed
// (the open fails with ENOTDIR for a name before the last, and gives the link itself for the
// last).
int openEntry(int folder, const std::string& name, bool last)
{
    const int flags = O_PATH | O_NOFOLLOW | O_CLOEXEC | (last ? 0 : O_DIRECTORY);
    return ::openat(folder, name.c_str(), flags);
}

// The look-up one name at a time. The folder reached is held open, and how many folders below
// `root` it lies is counted, so a `..` at the root is known without looking at any path. The
// names left are at most those of the path and of 40 link texts of at most PATH_MAX bytes each.
Beneath walk(int root, const std::vector<std::string>& names)
{
    std::deque<Step> pending;
    for (const std::string& name : names)
        pending.push_back({name, true});
    OwnFile held; // the folder reached, once it is not `root`
    int folder = root;
    std::size_t depth = 0;
    int links = 0;
    std::filesystem::path relative;
    Listings listings;
    const auto enter = [&](OwnFile next) {
        held = std::move(next);
        folder = held.get();
    };

    while (!pending.empty()) {
        Step step = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (step.name == ".") {
            if (last)
                return {}; // a folder, not a file
            continue;
        }
        if (step.name == "..") {
            if (depth == 0)
                return without(Outcome::Outside);
            OwnFile up(::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up || last)
                return {};
            enter(std::move(up));
            --depth;
            continue;
        }

        OwnFile next(openEntry(folder, step.name, last));
        int error = next ? 0 : errno;
        if (error == ENOENT && step.ofPath) {
            std::optional<std::string> match = listings.match(folder, step.name);
            if (!match)
                return {};
            step.name = std::move(*match);
            next = OwnFile(openEntry(folder, step.name, last));
            error = next ? 0 : errno;
        }
        if (step.ofPath)
            relative /= step.name;
        if (next && !last) {
            enter(std::move(next));
            ++depth;
            continue;
        }
        if (next) {
            struct stat st {};
            if (::fstat(next.get(), &st) != 0)
                return {};
            if (!S_ISLNK(st.st_mode))
                return taken(next, std::move(relative), [&] {
                    return ::openat(folder, step.name.c_str(), kReadFlags | O_NOFOLLOW);
                });
        } else if (error != ENOTDIR) {
            return {};
        }
        const std::optional<std::string> text = linkText(folder, step.name);
        if (!text)
            return {}; // a file where a folder is needed
        // In the order the system checks a link it meets.
        if (++links > kMaxPathLinks || onProc(folder))
            return without(Outcome::Refused);
        if (text->empty())
            return {};
        if (text->front() == '/')
            return without(Outcome::Outside);
        std::vector<Step> steps;
        for (std::size_t start = 0; start < text->size();) {
            const std::size_t end = std::min(text->find('/', start), text->size());
            if (end > start)
                steps.push_back({text->substr(start, end - start), false});
            start = end + 1;
        }
        if (text->back() == '/')
            steps.push_back({".", false}); // what comes before must be a folder
        pending.insert(pending.begin(), steps.begin(), steps.end());
    }
    return {}; // no name: the folder itself
}

// The look-up by the system; nothing when it did not answer, so that walk() does: a name missing
// with the case given, or no openat2 here.
std::optional<Beneath> kernel(int root, const std::vector<std::string>& names)
{
    std::filesystem::path relative;
    for (const std::string& name : names)
        relative /= name;
    const auto open = [&](int flags) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        return static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
    };
    // EAGAIN: something was renamed or mounted during a `..`; the next try usually goes through.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const OwnFile found(open(O_PATH | O_CLOEXEC));
        if (found)
            return taken(found, relative, [&] { return open(kReadFlags); });
        switch (errno) {
        case EAGAIN:
            continue;
        case ENOENT: // perhaps in another letter case
        case ENOSYS: // before Linux 5.6
        case EPERM:  // a sandbox that forbids the call
            return std::nullopt;
        case EXDEV:
            return without(Outcome::Outside);
        case ELOOP:
            return without(Outcome::Refused);
        default:
            return Beneath{};
        }
    }
    return std::nullopt;
}

} // namespace

Beneath openBeneath(int folder, const std::vector<std::string>& names, Resolver how)
{
    // A path the system would not look up (PATH_MAX, with the separators) is not walked either.
    std::size_t length = 0;
    for (const std::string& name : names) {
        if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos
            || name.find('/') != std::string::npos)
            return {};
        length += name.size() + 1;
    }
    if (names.empty() || length > PATH_MAX)
        return {};
    if (how == Resolver::Kernel)
        if (std::optional<Beneath> answer = kernel(folder, names))
            return std::move(*answer);
    return walk(folder, names);
}

} // namespace kova::files
