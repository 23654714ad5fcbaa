#pragma once
// The file being written, as numbered pages. A page number is handed out first (so that other
// pages can point at it) and the page's bytes are written later, each page exactly once. The
// pages go to an AtomicFile (platform/files/atomic_file.h), which replaces the target only in
// commit(). The file is not made durable: a generated file is made again at will.

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "platform/files/atomic_file.h"

namespace kova::generator {

class PageWriter {
public:
    // Raises std::runtime_error when the temporary file cannot be created.
    explicit PageWriter(const std::filesystem::path& file);
    ~PageWriter(); // removes the temporary file unless committed
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // The first of `count` consecutive new page numbers.
    std::uint32_t allocate(std::uint32_t count = 1);
    // Writes one whole page (jet4::kPageSize bytes) that allocate() handed out.
    void write(std::uint32_t page, const std::uint8_t* bytes);
    std::uint32_t pageCount() const { return allocated_; }

    // Checks that every page was written and moves the file into place.
    void commit();

private:
    [[noreturn]] void fail(const char* what) const;

    std::filesystem::path target_;
    files::AtomicFile file_;
    std::FILE* stream_ = nullptr; // on a descriptor of its own for file_
    std::uint32_t allocated_ = 0;
    std::uint32_t written_ = 0;
    std::uint64_t position_ = 0; // where the stream stands, to skip needless seeks
};

} // namespace kova::generator
