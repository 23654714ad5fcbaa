#pragma once
// Hand-made bytes of the structures the engine decodes: rows in the Jet 3 and Jet 4 layouts,
// data pages that hold them, and a scratch file of such pages opened as the engine opens one.

#include "jet_test_support.h"

#include "platform/jet/format.h"
#include "platform/jet/page_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace kova::jet::test {

using ByteString = std::vector<std::uint8_t>;

ByteString bytesOf(std::string_view text);     // each character one byte
ByteString utf16(std::u16string_view text);    // UTF-16LE
ByteString le32(std::uint32_t value);
ByteString operator+(ByteString a, const ByteString& b);

// What a row holds; the builders add the offset table and the null mask.
struct RowContent {
    std::uint16_t columns = 0;        // the row's column count
    ByteString fixed;                 // the fixed area
    std::vector<ByteString> variable; // the variable values, by variable index
    std::uint32_t present = 0;        // null-mask bits: bit n set = column n present
};

// Jet 4 / ACE: u16 count, fixed area, values, u16 offsets (last first), u16 count, null mask.
ByteString jet4Row(const RowContent& row);
// Jet 3: u8 count, fixed area, values, u8 low offset bytes (last first), jump bytes (last first)
// with 0xFF for a jump past the values, u8 count, null mask.
ByteString jet3Row(const RowContent& row);

// A data page in the layout of `format` (Jet 3 or Jet 4) holding `rows` in slot order, packed
// from the page end downward.
ByteString dataPage(const Format& format, const std::vector<ByteString>& rows);

// Pages in a scratch file opened as the engine opens a database: page k at k × page size, the
// pages not given left as holes (read as zeros). `pageCount`, when larger, extends the file
// with a hole.
class PagedFile {
public:
    PagedFile(const Format& format, const std::map<std::uint32_t, ByteString>& pages, std::uint32_t pageCount = 0);
    PageFile& file() { return *file_; }

private:
    std::unique_ptr<ScratchFile> scratch_;
    std::unique_ptr<PageFile> file_;
};

} // namespace kova::jet::test
