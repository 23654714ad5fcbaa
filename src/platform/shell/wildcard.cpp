#include "platform/shell/wildcard.h"

#include <cwctype>

namespace kova::shell {
namespace {

constexpr char32_t kAnyRun = U'*';
constexpr char32_t kAnyOne = U'?';

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point that starts at `at` in `text`, lower-cased; `at` moves past it. A byte that does
// not start a valid sequence stands for itself as U+DC00 + byte, a range no valid sequence decodes
// to, so it equals only the same byte.
char32_t nextFolded(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) { // ASCII, most names: no decoding and no locale look-up
        ++at;
        return lead >= 'A' && lead <= 'Z' ? static_cast<char32_t>(lead - 'A' + 'a') : lead;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    char32_t code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
    bool valid = length != 0 && at + length <= text.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        valid = isContinuation(byte);
        code = (code << 6) | (byte & 0x3Fu);
    }
    const char32_t smallest = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0x80;
    valid = valid && code >= smallest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!valid) {
        ++at;
        return 0xDC00 + lead;
    }
    at += length;
    return static_cast<char32_t>(std::towlower(static_cast<std::wint_t>(code)));
}

} // namespace

Wildcard::Wildcard(std::string_view pattern)
{
    for (std::size_t at = 0; at < pattern.size();) {
        const char32_t code = nextFolded(pattern, at);
        if (code == kAnyRun && !pattern_.empty() && pattern_.back() == kAnyRun)
            continue; // a run of stars matches what one star matches
        pattern_.push_back(code);
    }
}

// Walks the name once; on a mismatch the last star seen takes one more character and matching
// resumes after it. Earlier stars never need to take more, so the work is bounded by the product
// of the two lengths, whatever the pattern holds.
bool Wildcard::matches(std::string_view name) const
{
    constexpr std::size_t kNoStar = static_cast<std::size_t>(-1);
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t afterStar = kNoStar; // pattern index after the last star
    std::size_t starTook = 0;        // name offset where the last star's run ends
    while (n < name.size()) {
        if (p < pattern_.size() && pattern_[p] == kAnyRun) {
            afterStar = ++p;
            starTook = n;
            continue;
        }
        std::size_t next = n;
        const char32_t code = nextFolded(name, next);
        if (p < pattern_.size() && (pattern_[p] == kAnyOne || pattern_[p] == code)) {
            ++p;
            n = next;
            continue;
        }
        if (afterStar == kNoStar)
            return false;
        nextFolded(name, starTook);
        p = afterStar;
        n = starTook;
    }
    while (p < pattern_.size() && pattern_[p] == kAnyRun)
        ++p;
    return p == pattern_.size();
}

} // namespace kova::shell
