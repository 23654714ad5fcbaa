/*
 * Decodes an attached file in two layers: the stored form's eight-byte header, then the header
 * that the content itself begins with. decodeAttachmentData checks the stated length against the
 * payload and the budget before it allocates, and inflateInto fills that buffer for the compressed
 * form. The result holds the file's own bytes, without either header.
 */
#include "platform/jet/attachment_data.h"

#include <zlib.h>

#include <cstring>

namespace kova::jet {
namespace {

constexpr std::uint32_t kStored = 0;
constexpr std::uint32_t kDeflated = 1;

// Inflates `compressed` (a zlib stream) into exactly `content.size()` bytes.
void inflateInto(Bytes compressed, std::vector<std::uint8_t>& content, std::uint32_t page)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw Error(ErrorKind::Io, "The decompressor cannot start.");
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = content.data();
    stream.avail_out = static_cast<uInt>(content.size());
    int status = inflate(&stream, Z_FINISH);
    // The content is full but the stream goes on: one more byte tells whether it would give more.
    if ((status == Z_OK || status == Z_BUF_ERROR) && stream.avail_out == 0) {
        // Z_FINISH can stop with the output full while only the stream's end and checksum are
        // still unread. That tail writes nothing, so a sound stream leaves `more` untouched and
        // this call ends with Z_STREAM_END.
        std::uint8_t more = 0;
        stream.next_out = &more;
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
        if (stream.avail_out == 0) {
            inflateEnd(&stream);
            damaged(page, "an attached file inflates past its stated length");
        }
    }
    const uLong written = stream.total_out;
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        damaged(page, "an attached file's compressed data is damaged or cut short");
    if (written != content.size())
        damaged(page, "an attached file inflates to less than its stated length");
}

} // namespace

std::vector<std::uint8_t> decodeAttachmentData(Bytes stored, ByteBudget& budget, std::uint32_t page)
{
    if (stored.size() < 8)
        damaged(page, "an attached file's header is cut short");
    const std::uint32_t form = stored.u32(0);
    const std::uint64_t length = stored.u32(4);
    const Bytes payload = stored.from(8);
    if (form != kStored && form != kDeflated)
        damaged(page, "an attached file is stored in an unknown form");
    // For 10 compressed bytes the limit is 1032 * 10 + 1032 = 11352. Content stored as it is may
    // be shorter than its payload; the rest is ignored.
    if (form == kStored ? length > payload.size() : length > kDeflateRatio * payload.size() + kDeflateRatio)
        damaged(page, "an attached file states more bytes than its stored data can hold");
    budget.take(length, page);

    std::vector<std::uint8_t> content;
    if (form == kStored) {
        content.assign(payload.data(), payload.data() + length);
    } else {
        content.resize(static_cast<std::size_t>(length));
        inflateInto(payload, content, page);
    }
    Bytes view(content, page);
    // The header length counts its own four bytes, so less than 4 is refused; a length equal to
    // the content's size gives an empty file.
    if (content.size() < 4 || view.u32(0) < 4 || view.u32(0) > content.size())
        damaged(page, "an attached file's own header is cut short");
    content.erase(content.begin(), content.begin() + view.u32(0));
    return content;
}

} // namespace kova::jet
