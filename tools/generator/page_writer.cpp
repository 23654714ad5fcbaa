/*
 * Buffers pages in a stdio stream over the temporary file and puts the target in place at the end.
 * allocate() only counts numbers, write() then takes pages in any order, and commit() must be the
 * last call because it closes the stream. fail() reads errno, so it has to follow the failed call
 * directly.
 */
#include "page_writer.h"

#include "jet4.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kova::generator {
namespace {

constexpr std::size_t kStreamBuffer = 1 << 20;

} // namespace

PageWriter::PageWriter(const std::filesystem::path& file) : target_(file), file_(file, false)
{
    errno = file_.error();
    if (errno != 0)
        fail("cannot create");
    // The stream gets a duplicate descriptor, so that fclose() closes the duplicate and leaves
    // file_ its own for commit().
    const int own = ::fcntl(file_.fd(), F_DUPFD_CLOEXEC, 0);
    stream_ = own < 0 ? nullptr : ::fdopen(own, "wb");
    if (!stream_) {
        if (own >= 0)
            ::close(own);
        fail("cannot create");
    }
    std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
}

PageWriter::~PageWriter()
{
    if (stream_)
        std::fclose(stream_);
}

void PageWriter::fail(const char* what) const
{
    throw std::runtime_error(std::string(what) + " " + target_.string() + ": " + std::strerror(errno));
}

std::uint32_t PageWriter::allocate(std::uint32_t count)
{
    // Subtracting from the limit, rather than adding to allocated_, keeps a huge count from
    // wrapping past the check.
    if (count > jet4::kMaxPages - allocated_)
        throw std::runtime_error("database " + target_.string() + " would pass the largest page number a row pointer can hold");
    const std::uint32_t first = allocated_;
    allocated_ += count;
    return first;
}

void PageWriter::write(std::uint32_t page, const std::uint8_t* bytes)
{
    const std::uint64_t offset = std::uint64_t{page} * jet4::kPageSize;
    if (offset != position_ && std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0)
        fail("cannot seek in");
    if (std::fwrite(bytes, 1, jet4::kPageSize, stream_) != jet4::kPageSize)
        fail("cannot write");
    position_ = offset + jet4::kPageSize;
    ++written_;
}

void PageWriter::commit()
{
    if (written_ != allocated_)
        throw std::logic_error("generator left pages of " + target_.string() + " unwritten");
    // Closing flushes the last buffered pages, so it must precede file_.commit(); the pointer is
    // cleared even on failure, or the destructor would close it again.
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0)
        fail("cannot finish");
    errno = file_.commit();
    if (errno != 0)
        fail("cannot replace");
}

} // namespace kova::generator
