#include "crafted_pages.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kova::jet::test {

ByteString bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

ByteString utf16(std::u16string_view text)
{
    ByteString out;
    for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

ByteString le32(std::uint32_t value)
{
    ByteString out(4);
    put32(out, 0, value);
    return out;
}

ByteString operator+(ByteString a, const ByteString& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

namespace {

// Count, fixed area and values; the offset of each value and of the end of the last one.
ByteString rowStart(const RowContent& row, std::size_t countSize, std::vector<std::size_t>& offsets)
{
    ByteString out(countSize);
    out[0] = static_cast<std::uint8_t>(row.columns);
    if (countSize == 2)
        out[1] = static_cast<std::uint8_t>(row.columns >> 8);
    out = out + row.fixed;
    for (const ByteString& value : row.variable) {
        offsets.push_back(out.size());
        out = out + value;
    }
    offsets.push_back(out.size());
    return out;
}

ByteString nullMask(const RowContent& row)
{
    ByteString mask((row.columns + 7u) / 8);
    for (std::size_t n = 0; n < mask.size() * 8 && n < 32; ++n)
        if (row.present & (1u << n))
            mask[n / 8] = static_cast<std::uint8_t>(mask[n / 8] | (1u << (n % 8)));
    return mask;
}

} // namespace

ByteString jet4Row(const RowContent& row)
{
    std::vector<std::size_t> offsets;
    ByteString out = rowStart(row, 2, offsets);
    for (std::size_t i = offsets.size(); i-- > 0;) {
        out.push_back(static_cast<std::uint8_t>(offsets[i]));
        out.push_back(static_cast<std::uint8_t>(offsets[i] >> 8));
    }
    const std::size_t nv = row.variable.size();
    out.push_back(static_cast<std::uint8_t>(nv));
    out.push_back(static_cast<std::uint8_t>(nv >> 8));
    return out + nullMask(row);
}

ByteString jet3Row(const RowContent& row)
{
    std::vector<std::size_t> offsets;
    const ByteString start = rowStart(row, 1, offsets);
    const ByteString mask = nullMask(row);
    // J = (row length - 1) / 256, where the row length counts the J jump bytes themselves.
    std::size_t jumps = 0;
    while ((start.size() + offsets.size() + jumps + 1 + mask.size() - 1) / 256 > jumps)
        ++jumps;
    ByteString out = start;
    for (std::size_t i = offsets.size(); i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(offsets[i]));
    // Jump byte k: the first value index whose offset is at least 256 × (k + 1).
    ByteString jumpBytes;
    for (std::size_t k = 0; k < jumps; ++k) {
        std::size_t first = 0;
        while (first < offsets.size() && offsets[first] < 256 * (k + 1))
            ++first;
        jumpBytes.push_back(first < offsets.size() ? static_cast<std::uint8_t>(first) : 0xFF);
    }
    out.insert(out.end(), jumpBytes.rbegin(), jumpBytes.rend());
    out.push_back(static_cast<std::uint8_t>(row.variable.size()));
    return out + mask;
}

ByteString dataPage(const Format& format, const std::vector<ByteString>& rows)
{
    ByteString page(format.pageSize);
    page[0] = 0x01;
    page[1] = 0x01;
    // The row count and the slot table, at their places written out here rather than taken
    // from the engine's layout table, so that a wrong entry there shows.
    const std::size_t rowCount = format.jet3 ? 0x08 : 0x0C;
    const std::size_t slots = rowCount + 2;
    put16(page, rowCount, static_cast<std::uint16_t>(rows.size()));
    std::size_t end = format.pageSize;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t start = end - rows[i].size();
        std::copy(rows[i].begin(), rows[i].end(), page.begin() + static_cast<std::ptrdiff_t>(start));
        put16(page, slots + 2 * i, static_cast<std::uint16_t>(start));
        end = start;
    }
    return page;
}

PagedFile::PagedFile(const Format& format, const std::map<std::uint32_t, ByteString>& pages, std::uint32_t pageCount)
{
    // Each page is written at its place, so the pages between are holes.
    const std::uint32_t written = pages.empty() ? 1 : pages.rbegin()->first + 1;
    scratch_ = std::make_unique<ScratchFile>(ByteString{});
    {
        std::fstream out(scratch_->path(), std::ios::in | std::ios::out | std::ios::binary);
        for (const auto& [number, bytes] : pages) {
            out.seekp(static_cast<std::streamoff>(std::uint64_t{number} * format.pageSize));
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    std::filesystem::resize_file(scratch_->path(), std::uintmax_t{std::max(written, pageCount)} * format.pageSize);
    file_ = std::make_unique<PageFile>(scratch_->path());
    file_->setPageSize(format.pageSize);
}

} // namespace kova::jet::test
