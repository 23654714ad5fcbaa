#include "platform/jet/properties.h"

#include "platform/jet/text.h"

#include <vector>

namespace kova::jet {

std::map<std::string, std::uint8_t> readResultTypes(Bytes blob, std::uint16_t codePage)
{
    std::map<std::string, std::uint8_t> result;
    if (blob.size() < 4)
        return result;
    const bool jet3 = blob.u8(0) == 'K';
    auto name = [&](Bytes b) { return jet3 ? decodeCodePage(b, codePage) : decodeUtf16(b); };

    std::vector<std::string> names;
    std::size_t at = 4;
    while (blob.has(at, 6)) {
        const std::size_t length = blob.u32(at);
        const std::uint16_t type = blob.u16(at + 4);
        if (length < 6 || !blob.has(at, length))
            break;
        Bytes chunk = blob.sub(at + 6, length - 6);
        at += length;
        if (type == 0x80) {
            for (std::size_t p = 0; chunk.has(p, 2);) {
                const std::size_t n = chunk.u16(p);
                if (!chunk.has(p + 2, n))
                    break;
                names.push_back(name(chunk.sub(p + 2, n)));
                p += 2 + n;
            }
        } else if (type == 0x00 || type == 0x01) {
            if (!chunk.has(0, 4))
                continue;
            const std::size_t head = chunk.u32(0);
            if (head < 4 || head > chunk.size())
                continue;
            std::string object;
            if (head > 6 && chunk.has(4, 2) && chunk.has(6, chunk.u16(4)))
                object = name(chunk.sub(6, chunk.u16(4)));
            for (std::size_t p = head; chunk.has(p, 8);) {
                const std::size_t entry = chunk.u16(p);
                if (entry < 8 || !chunk.has(p, entry))
                    break;
                const std::size_t nameIndex = chunk.u16(p + 4);
                const std::size_t valueLength = chunk.u16(p + 6);
                if (nameIndex < names.size() && names[nameIndex] == "ResultType" && valueLength >= 1
                    && chunk.has(p + 8, 1) && !object.empty())
                    result[object] = chunk.u8(p + 8);
                p += entry;
            }
        }
    }
    return result;
}

} // namespace kova::jet
