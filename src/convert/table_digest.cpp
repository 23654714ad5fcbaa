/*
 * Folds records into a count and a 128-bit sum, which makes their order irrelevant. add writes a
 * record's canonical form into form_, hashes it and adds half of the hash to the two 64-bit words;
 * hex prints those words.
 */
#include "convert/table_digest.h"

#include <nettle/sha2.h>

#include <bit>

namespace kova::convert {
namespace {

// Lowest byte first whatever the machine's own order: 258 becomes 02 01 and six zero bytes.
void appendWord(std::string& out, std::uint64_t word)
{
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
    out.append(bytes, sizeof bytes);
}

// Highest byte first, the opposite of appendWord; needs eight readable bytes.
std::uint64_t wordAt(const std::uint8_t* bytes)
{
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = word << 8 | bytes[i];
    return word;
}

} // namespace

void TableDigest::add(std::span<const StoredValue> record)
{
    form_.clear();
    for (const StoredValue& value : record) {
        // The enumerator's number goes into the hash, so reordering Kind changes the digests.
        form_ += static_cast<char>(value.kind);
        switch (value.kind) {
        case StoredValue::Kind::Null:
            break;
        case StoredValue::Kind::Integer:
            appendWord(form_, static_cast<std::uint64_t>(value.integer));
            break;
        case StoredValue::Kind::Real:
            appendWord(form_, std::bit_cast<std::uint64_t>(value.real));
            break;
        case StoredValue::Kind::Text:
        case StoredValue::Kind::Blob:
            // The length keeps neighbours apart: "ab", "c" and "a", "bc" hash differently.
            appendWord(form_, value.bytes.size());
            form_ += value.bytes;
            break;
        }
    }
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, form_.size(), reinterpret_cast<const std::uint8_t*>(form_.data()));
    std::uint8_t hash[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof hash, hash);
    const std::uint64_t low = wordAt(hash + 8);
    low_ += low;
    // A sum smaller than its addend has wrapped, which carries 1: 2^64-1 plus 3 leaves 2, and 2 <
    // 3.
    high_ += wordAt(hash) + (low_ < low ? 1 : 0);
    ++records_;
}

std::string TableDigest::hex() const
{
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint64_t word : {high_, low_})
        for (int shift = 60; shift >= 0; shift -= 4)
            text += kDigits[(word >> shift) & 0xF];
    return text;
}

} // namespace kova::convert
