#include "platform/files/text_file.h"

#include "platform/files/own_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace kova::files {

// O_EXCL with O_NOFOLLOW creates the file or fails: a link or any other entry already at the
// name is never opened.
OwnFile createBeside(const std::filesystem::path& file, std::filesystem::path& created)
{
    std::random_device random;
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = file.string() + ".new-";
        for (int i = 0; i < 8; ++i)
            name += kLetters[random() % kLetters.size()];
        OwnFile opened(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (opened) {
            created = std::move(name);
            return opened;
        }
        if (errno != EEXIST)
            break;
    }
    failOnFile("write", file, errno);
}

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
    std::filesystem::path temporary;
    OwnFile out = createBeside(file, temporary);
    int err = 0;
    while (!bytes.empty() && err == 0) {
        const ssize_t n = ::write(out.get(), bytes.data(), bytes.size());
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            err = n == 0 ? EIO : errno;
    }
    if (const int closeErr = out.close(); err == 0)
        err = closeErr;
    if (err == 0 && std::rename(temporary.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0) {
        std::remove(temporary.c_str());
        failOnFile("write", file, err);
    }
}

} // namespace kova::files
