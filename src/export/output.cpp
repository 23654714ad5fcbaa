/*
 * Gathers exported text in memory, writes it to a descriptor and guards the file an export
 * replaces. Records collect in `text`; escapeRecord rewrites only the part after escapedUpTo_, and
 * flush resets that mark together with the buffer. TargetFile checks its target, lends out its
 * Output, and commit moves the finished file into place.
 */
#include "export/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kova::exporting {

void Output::escapeRecord()
{
    std::string_view record = std::string_view(text).substr(escapedUpTo_);
    std::string_view end;
    if (record.ends_with("\r\n"))
        end = "\r\n";
    else if (record.ends_with('\n'))
        end = "\n";
    // Only the final line end is spared: of "a\nb\r\n", "a\nb" goes through the escape and "\r\n"
    // is put back after it.
    record.remove_suffix(end.size());
    std::string safe = escape_(record);
    safe += end;
    text.replace(escapedUpTo_, std::string::npos, safe);
    escapedUpTo_ = text.size();
}

void Output::flush()
{
    // Text appended since the last written() has not been escaped yet.
    if (escape_ && escapedUpTo_ < text.size())
        escapeRecord();
    writeAll(text);
    text.clear();
    escapedUpTo_ = 0;
}

// A full disk (ENOSPC) and the limit on file size (EFBIG, RLIMIT_FSIZE: the kernel's SIGXFSZ does
// not end the program, platform/files/temporary_files.h) are reported with their reason.
void Output::writeAll(std::string_view bytes)
{
    // A write may take only part of the bytes, so the loop goes on with the rest; a result of 0
    // sets no errno and is reported as EIO.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            files::failOnFile("write", name_, n == 0 ? EIO : errno);
    }
}

namespace {

// Runs while target_ is initialised, ahead of file_, so a refused target stops construction before
// a new file is made.
const std::filesystem::path& checkedTarget(const std::filesystem::path& target, const std::filesystem::path& kept)
{
    files::refuseUnlessRegularOrMissing(target, "write");
    std::error_code error;
    if (std::filesystem::equivalent(target, kept, error))
        throw files::FileError("Cannot write '" + target.string() + "': it is the database being exported.");
    return target;
}

} // namespace

// The export's file is the user's data: on the disk before it replaces the previous file.
TargetFile::TargetFile(std::filesystem::path target, const std::filesystem::path& kept)
    : target_(checkedTarget(target, kept)), file_(target_, true), output_(file_.fd(), target_)
{
    if (file_.error() != 0)
        files::failOnFile("write", target_, file_.error());
}

void TargetFile::refuseOnto(const std::vector<FileIdentity>& read) const
{
    struct stat status {};
    if (::stat(target_.c_str(), &status) != 0)
        return;
    const FileIdentity id{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
    if (std::find(read.begin(), read.end(), id) != read.end())
        throw files::FileError("Cannot write '" + target_.string()
                               + "': it is a file of the database being exported (one that a linked table reads).");
}

void TargetFile::commit()
{
    // Must come before the move: if it throws, the target stays untouched.
    output_.flush();
    if (const int err = file_.commit(); err != 0)
        files::failOnFile("write", target_, err);
}

} // namespace kova::exporting
