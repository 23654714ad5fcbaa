#pragma once
// The few cryptographic primitives that protected databases use, over Nettle: SHA-1 and SHA-2
// hashes, RC4 and AES in CBC mode, and Base64. Nettle keeps its state in plain structures that
// live here on the stack or in Secret memory, so every key schedule is wiped after use.

#include "platform/jet/secret.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

struct nettle_cipher;
struct nettle_hash;

namespace kova::jet {

using ByteSpan = std::span<const std::uint8_t>;

class Hash {
public:
    // "SHA1", "SHA256", "SHA384" or "SHA512" (any case); nothing for another name.
    static std::optional<Hash> named(std::string_view name);
    static Hash sha1();

    std::size_t size() const;
    // The hash of the parts one after the other.
    Secret of(std::initializer_list<ByteSpan> parts) const;
    // The same into `out`, which holds size() bytes: for loops that hash a hash again and again.
    void into(std::initializer_list<ByteSpan> parts, std::uint8_t* out) const;

private:
    explicit Hash(const nettle_hash* meta) : meta_(meta) {}
    const nettle_hash* meta_;
};

// Encrypts or decrypts `data` in place with RC4 under `key` (1 to 256 bytes).
void rc4(ByteSpan key, std::uint8_t* data, std::size_t size);

// AES in CBC mode with one key for many decryptions; the key schedule is wiped on destruction.
class AesCbc {
public:
    // `key` is 16, 24 or 32 bytes long.
    explicit AesCbc(ByteSpan key);
    ~AesCbc();
    AesCbc(const AesCbc&) = delete;
    AesCbc& operator=(const AesCbc&) = delete;

    static constexpr std::size_t kBlock = 16;
    // Decrypts `size` bytes (a multiple of kBlock) in place; `iv` is kBlock bytes.
    void decrypt(ByteSpan iv, std::uint8_t* data, std::size_t size) const;
    // Encrypts in place, for tests and the benchmark that write encrypted files.
    void encrypt(ByteSpan iv, std::uint8_t* data, std::size_t size) const;

private:
    const nettle_cipher* meta_;
    Secret encryptContext_;
    Secret decryptContext_;
};

// Base64 text to bytes; nothing when the text is not Base64. White space is skipped.
std::optional<std::vector<std::uint8_t>> base64(std::string_view text);

} // namespace kova::jet
