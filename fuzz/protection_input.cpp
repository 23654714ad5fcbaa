// The protection target: the encryption header of an encrypted ACE file and the password check.
// Byte 0 picks the password (bit 0: "password", else none); the rest is the EncryptionInfo that
// follows the u16 length at 0x299 of the header. When the password fits, one page is decoded.
#include "inputs.h"

#include "platform/jet/error.h"
#include "platform/jet/office_crypto.h"

#include <string_view>
#include <vector>

namespace kova::fuzz {

void readProtection(std::span<const std::uint8_t> input)
{
    if (input.empty())
        return;
    const std::string_view password = (input[0] & 1) ? "password" : "";
    try {
        const auto codec = jet::officeCodec(input.subspan(1), 0xA338BEA0, password, "'input'");
        std::vector<std::uint8_t> page(4096, 0x5A);
        codec->decode(2, page.data(), page.size());
    } catch (const jet::Error&) {
        // A damaged or unsupported header, a missing or wrong password: refused as expected.
    }
}

} // namespace kova::fuzz
