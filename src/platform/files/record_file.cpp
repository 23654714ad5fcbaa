/*
 * Turns a record number into a byte offset and moves that record with positioned reads or writes,
 * opening the file anew on each call, so no descriptor or file position outlives a call. Both
 * loops resume after a short transfer or EINTR.
 */
#include "platform/files/record_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kova::files {

std::vector<std::uint8_t> readRecord(const std::filesystem::path& file, std::size_t size, std::uint64_t number)
{
    // Zeroed up front, so both early exits below can leave the unread bytes alone.
    std::vector<std::uint8_t> record(size, 0);
    const OwnFile opened = openOwnFile(file, O_RDONLY, "read");
    if (!opened)
        return record;
    // With 128-byte records, record 3 starts at byte 256.
    const auto offset = static_cast<off_t>((number - 1) * size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(opened.get(), record.data() + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failOnFile("read", file, errno);
        if (n == 0)
            break; // the rest of the record lies past the end: zeros
        done += static_cast<std::size_t>(n);
    }
    return record;
}

void writeRecord(const std::filesystem::path& file, std::uint64_t number, const std::vector<std::uint8_t>& record)
{
    // No O_TRUNC, which would wipe the other records.
    OwnFile opened = openOwnFile(file, O_WRONLY | O_CREAT, "write");
    const auto offset = static_cast<off_t>((number - 1) * record.size());
    std::size_t done = 0;
    while (done < record.size()) {
        ssize_t n = ::pwrite(opened.get(), record.data() + done, record.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and could repeat forever, so it ends as EIO.
        if (n <= 0)
            failOnFile("write", file, n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    // Closed explicitly because the destructor would discard a write error reported only at close.
    if (const int err = opened.close())
        failOnFile("write", file, err);
}

} // namespace kova::files
