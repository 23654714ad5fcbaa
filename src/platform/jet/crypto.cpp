/*
 * Adapts Nettle's C interface to byte spans and owned buffers. A hash name or AES key length picks
 * a Nettle descriptor, which then supplies the sizes and functions, so one code path serves each
 * variant. RC4 and AES change the caller's buffer in place. Unsupported key sizes throw, while
 * unknown hash names and bad Base64 give nullopt.
 */
#include "platform/jet/crypto.h"

#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/nettle-meta.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace kova::jet {

std::optional<Hash> Hash::named(std::string_view name)
{
    std::string upper(name);
    // toupper is undefined for negative char values, hence the cast to unsigned char.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "SHA1")
        return Hash(&nettle_sha1);
    if (upper == "SHA256")
        return Hash(&nettle_sha256);
    if (upper == "SHA384")
        return Hash(&nettle_sha384);
    if (upper == "SHA512")
        return Hash(&nettle_sha512);
    return std::nullopt;
}

Hash Hash::sha1()
{
    return Hash(&nettle_sha1);
}

std::size_t Hash::size() const
{
    return meta_->digest_size;
}

Secret Hash::of(std::initializer_list<ByteSpan> parts) const
{
    Secret digest(meta_->digest_size);
    into(parts, digest.data());
    return digest;
}

void Hash::into(std::initializer_list<ByteSpan> parts, std::uint8_t* out) const
{
    // SHA-512's context is the largest of the four.
    alignas(16) std::uint8_t context[sizeof(sha512_ctx)];
    meta_->init(context);
    // The parts share one context, so "ab" and "c" hash as "abc". The digest is written only
    // afterwards, so `out` may overlap a part.
    for (ByteSpan part : parts)
        meta_->update(context, part.size(), part.data());
    meta_->digest(context, meta_->digest_size, out);
    wipe(context, sizeof context);
}

void rc4(ByteSpan key, std::uint8_t* data, std::size_t size)
{
    if (key.empty() || key.size() > ARCFOUR_MAX_KEY_SIZE)
        throw std::invalid_argument("RC4 key of a size out of range");
    // Each call restarts the key stream, so data enciphered in one run must be passed whole.
    arcfour_ctx context;
    arcfour_set_key(&context, key.size(), key.data());
    arcfour_crypt(&context, size, data, data);
    wipe(&context, sizeof context);
}

namespace {

const nettle_cipher* aesFor(std::size_t keySize)
{
    switch (keySize) {
    case 16: return &nettle_aes128;
    case 24: return &nettle_aes192;
    case 32: return &nettle_aes256;
    }
    throw std::invalid_argument("AES key of a size out of range");
}

} // namespace

// meta_ must stay declared before the contexts, whose sizes are read from it.
AesCbc::AesCbc(ByteSpan key)
    : meta_(aesFor(key.size())), encryptContext_(meta_->context_size), decryptContext_(meta_->context_size)
{
    meta_->set_encrypt_key(encryptContext_.data(), key.data());
    meta_->set_decrypt_key(decryptContext_.data(), key.data());
}

AesCbc::~AesCbc() = default; // the Secret contexts wipe themselves

void AesCbc::decrypt(ByteSpan iv, std::uint8_t* data, std::size_t size) const
{
    // Nettle overwrites the chaining block as it goes; the copy leaves the caller's iv intact.
    std::uint8_t chain[kBlock];
    std::copy_n(iv.data(), kBlock, chain);
    cbc_decrypt(decryptContext_.data(), meta_->decrypt, kBlock, chain, size, data, data);
}

void AesCbc::encrypt(ByteSpan iv, std::uint8_t* data, std::size_t size) const
{
    std::uint8_t chain[kBlock];
    std::copy_n(iv.data(), kBlock, chain);
    cbc_encrypt(encryptContext_.data(), meta_->encrypt, kBlock, chain, size, data, data);
}

std::optional<std::vector<std::uint8_t>> base64(std::string_view text)
{
    std::vector<std::uint8_t> out(BASE64_DECODE_LENGTH(text.size()));
    base64_decode_ctx context;
    base64_decode_init(&context);
    std::size_t length = out.size();
    // The final step refuses text that stops inside a group: "TWE=" gives 2 bytes, "TWE" gives
    // nullopt.
    if (!base64_decode_update(&context, &length, out.data(), text.size(), text.data())
        || !base64_decode_final(&context))
        return std::nullopt;
    out.resize(length);
    return out;
}

} // namespace kova::jet
