#pragma once
// The stored form of an attached file (the FileData column of an attachment field's flat table):
//   +0 u32  0: the content follows as it is; 1: the content follows deflate-compressed (zlib)
//   +4 u32  the content's length
//   +8      the content, or its compressed form
// The content starts with a header of its own: u32 header length (the file's bytes follow it),
// u32 (1), u32 length of the extension in characters with its NUL, the extension in UTF-16LE.

#include "platform/jet/byte_budget.h"
#include "platform/jet/bytes.h"

#include <cstdint>
#include <vector>

namespace kova::jet {

// Deflate gives at most this many bytes for each compressed byte.
inline constexpr std::uint64_t kDeflateRatio = 1032;

// The file's bytes. The content's length is taken from `budget` before anything is decoded, and
// must lie within what deflate can give for the compressed bytes; the content must then be
// exactly that long: inflating never writes past it. Raises Damaged, naming `page`, for a
// truncated or inconsistent form.
std::vector<std::uint8_t> decodeAttachmentData(Bytes stored, ByteBudget& budget, std::uint32_t page);

} // namespace kova::jet
