// The usage counter target: the input is the record, decoded as readCounter decodes it; the path
// it holds then goes the way updateCounter stores a path.

#include "inputs.h"
#include "locale_guard.h"

#include "platform/files/ansi_text.h"
#include "tables/usage_counter.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace kova::fuzz {
namespace {

// Whole UTF-8 sequences of the lengths their lead bytes give, nothing cut off.
bool isUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x06 ? 2 : (lead >> 4) == 0x0E ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || n > text.size() - at)
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
                return false;
        at += n;
    }
    return true;
}

} // namespace

void readCounter(std::span<const std::uint8_t> input)
{
    if (input.empty())
        return;
    const LocaleGuard locale((input[0] & 1) ? "C.UTF-8" : "C");
    input = input.subspan(1);
    std::array<std::uint8_t, tables::kCounterRecordSize> record{};
    std::copy_n(input.begin(), std::min(input.size(), record.size()), record.begin());

    const tables::CounterRec rec = tables::decodeCounter(record);
    if (!isUtf8(rec.lastDbName))
        throw std::logic_error("the decoded path is not UTF-8");
    if (files::cutToBytes(files::toAnsi(rec.lastDbName), tables::kLastDbNameSize).size() > tables::kLastDbNameSize)
        throw std::logic_error("the stored path is longer than its field");
}

} // namespace kova::fuzz
