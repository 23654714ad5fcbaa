#include "platform/jet/page_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kova::jet {

namespace {

// What a file of type `mode` is, for the message that refuses it.
const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

[[noreturn]] void cannotOpen(const std::string& name, const std::string& reason)
{
    throw Error(ErrorKind::Io, "Cannot open '" + name + "': " + reason + ".");
}

// O_NONBLOCK makes the open of a FIFO or a device return at once instead of waiting for a writer
// or the hardware; only a regular file is kept, and its descriptor is then made an ordinary one
// again. A symbolic link is followed: the file is only read (/proc/self/fd/N and /dev/fd/N name
// open files that way).
int openForReading(const std::filesystem::path& path, const std::string& name)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        cannotOpen(name, std::strerror(errno));
    return fd;
}

std::string nameOf(const std::filesystem::path& path, std::string_view shownAs)
{
    return shownAs.empty() ? path.string() : std::string(shownAs);
}

} // namespace

PageFile::PageFile(const std::filesystem::path& path, std::string_view shownAs)
    : PageFile(openForReading(path, nameOf(path, shownAs)), path)
{
    name_ = nameOf(path, shownAs);
}

PageFile::PageFile(int fd, const std::filesystem::path& path) : path_(path), name_(path.string()), fd_(fd)
{
    const auto refuse = [&](const std::string& reason) {
        ::close(fd_);
        fd_ = -1;
        cannotOpen(name_, reason);
    };
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        refuse(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        refuse(std::string("it is ") + kindOf(st.st_mode) + ", not a regular file");
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
        refuse(std::strerror(errno));
    size_ = static_cast<std::uint64_t>(st.st_size);
}

PageFile::~PageFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<std::uint8_t> PageFile::readAt(std::uint64_t offset, std::size_t length) const
{
    std::vector<std::uint8_t> buffer(length);
    readInto(offset, buffer.data(), length);
    return buffer;
}

void PageFile::readInto(std::uint64_t offset, std::uint8_t* out, std::size_t length) const
{
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            throw Error(ErrorKind::Io, "Cannot read '" + name_ + "': "+ std::strerror(err) + ".");
        }
        if (n == 0)
            throw Error(ErrorKind::Damaged, "The database '" + name_ + "' is truncated.");
        done += static_cast<std::size_t>(n);
    }
}

void PageFile::willNeed(std::uint32_t first, std::uint32_t count) const
{
    ::posix_fadvise(fd_, static_cast<off_t>(std::uint64_t{first} * pageSize_),
                    static_cast<off_t>(std::uint64_t{count} * pageSize_), POSIX_FADV_WILLNEED);
}

void PageFile::setPageSize(std::uint32_t pageSize, std::shared_ptr<const PageCodec> codec)
{
    pageSize_ = pageSize;
    codec_ = std::move(codec);
    std::uint64_t count = size_ / pageSize;
    pageCount_ = count > 0xFFFFFFu ? 0xFFFFFFu : static_cast<std::uint32_t>(count);
    cache_.clear();
    lru_.clear();
    run_.reset();
    runCount_ = 0;
    lastRead_ = 0;
    findHeldPages();
}

// The extents of data, from SEEK_DATA and SEEK_HOLE: two calls per extent, so the cost grows
// with what the file holds. A file system that cannot tell its holes has the whole file held.
void PageFile::findHeldPages()
{
    held_.assign(1, PageSpan{0, pageCount_});
    heldPageCount_ = pageCount_;
    heldSize_ = size_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_blocks) * 512 >= size_)
        return;
    std::vector<PageSpan> spans;
    std::uint64_t pages = 0, bytes = 0;
    for (std::uint64_t at = 0; at < size_;) {
        const off_t data = ::lseek(fd_, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // no data from `at` on
        const off_t hole = data < 0 ? -1 : ::lseek(fd_, data, SEEK_HOLE);
        if (hole < 0 || hole <= data)
            return;
        const auto from = static_cast<std::uint64_t>(data), to = std::min(static_cast<std::uint64_t>(hole), size_);
        bytes += to - from;
        const auto first = static_cast<std::uint32_t>(std::min<std::uint64_t>(from / pageSize_, pageCount_));
        const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>((to + pageSize_ - 1) / pageSize_, pageCount_));
        if (!spans.empty() && spans.back().end >= first) {
            pages += std::max(spans.back().end, end) - spans.back().end;
            spans.back().end = std::max(spans.back().end, end);
        } else if (first < end) {
            spans.push_back({first, end});
            pages += end - first;
        }
        at = to;
    }
    held_ = std::move(spans);
    heldPageCount_ = pages;
    heldSize_ = bytes;
}

Page PageFile::page(std::uint32_t number)
{
    if (number >= pageCount_)
        damaged(number, "a page number points past the end of the file");
    if (auto it = cache_.find(number); it != cache_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.second);
        return Page(number, it->second.first, pageSize_);
    }
    const bool inRun = number >= runFirst_ && number - runFirst_ < runCount_;
    const bool follows = number > lastRead_ && number - lastRead_ <= kRunGap;
    if (inRun || follows) {
        lastRead_ = number;
        return readRun(number);
    }
    lastRead_ = number;
    ++pagesRead_;
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(readAt(std::uint64_t{number} * pageSize_, pageSize_));
    decode(number, buffer->data());
    std::shared_ptr<const std::uint8_t> data(buffer, buffer->data());
    if (cache_.size() >= kCachePages) {
        cache_.erase(lru_.back());
        lru_.pop_back();
    }
    lru_.push_front(number);
    cache_.emplace(number, std::make_pair(data, lru_.begin()));
    return Page(number, std::move(data), pageSize_);
}

// Page `number` from the run buffer; a page outside the current run starts a new run there.
// The buffer is refilled in place unless pages of the previous run are still in use.
Page PageFile::readRun(std::uint32_t number)
{
    if (number < runFirst_ || number - runFirst_ >= runCount_) {
        const std::uint32_t count = std::min(kRunPages, pageCount_ - number);
        if (!run_ || run_.use_count() > 1 || run_->size() < std::size_t{count} * pageSize_)
            run_ = std::make_shared<std::vector<std::uint8_t>>(std::size_t{kRunPages} * pageSize_);
        runCount_ = 0;
        readPages(number, count, run_->data());
        runFirst_ = number;
        runCount_ = count;
    }
    const std::size_t offset = std::size_t{number - runFirst_} * pageSize_;
    return Page(number, std::shared_ptr<const std::uint8_t>(run_, run_->data() + offset), pageSize_);
}

void PageFile::readPages(std::uint32_t first, std::uint32_t count, std::uint8_t* out) const
{
    readInto(std::uint64_t{first} * pageSize_, out, std::size_t{count} * pageSize_);
    pagesRead_ += count;
    for (std::uint32_t i = 0; i < count; ++i)
        decode(first + i, out + std::size_t{i} * pageSize_);
}

} // namespace kova::jet
