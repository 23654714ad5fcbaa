/*
 * Turns the EncryptionInfo structure of a file and a password into the PageCodec that decodes its
 * pages. officeCodec picks the scheme from the version and flags, and agileCodec or cryptoApiCodec
 * then reads the parameters, derives keys from the password and tests them on the stored verifier
 * before building a codec. The codec keeps the derived key material, so decoding a page needs only
 * the page number and no password. The only state shared between calls is the count of spins.
 */
#include "platform/jet/office_crypto.h"

#include "platform/jet/bytes.h"
#include "platform/jet/error.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace kova::jet {
namespace {

// Relaxed ordering is enough, as no other data is published through this counter.
std::atomic<std::uint64_t> spins{0};

// A 20-byte digest asked for 32 bytes gains 12 bytes of 0x36; asked for 16 it loses its last 4.
Secret sized(Secret value, std::size_t size)
{
    value.resize(size, 0x36);
    return value;
}

// Differences are gathered over the full length, so the time taken does not tell where the first
// mismatch lies.
bool sameBytes(ByteSpan a, ByteSpan b)
{
    if (a.size() != b.size())
        return false;
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

class CryptoApiCodec : public PageCodec {
public:
    CryptoApiCodec(Secret baseHash, std::size_t keyBits, std::uint32_t databaseKey)
        : baseHash_(std::move(baseHash)), keyBits_(keyBits), databaseKey_(databaseKey) {}
    void decode(std::uint32_t number, std::uint8_t* data, std::size_t size) const override
    {
        const auto block = blockKey(databaseKey_, number);
        // The key is derived afresh for each page and RC4 starts over with it, so pages can be
        // decoded in any order.
        rc4(cryptoApiKey(baseHash_, block, keyBits_), data, size);
    }

private:
    // The hash of salt and password, not yet a key: cryptoApiKey mixes in the block.
    Secret baseHash_;
    std::size_t keyBits_;
    std::uint32_t databaseKey_;
};

class AgileCodec : public PageCodec {
public:
    AgileCodec(const AgileCipher& cipher, ByteSpan key, std::uint32_t databaseKey)
        : cipher_(cipher), aes_(key), databaseKey_(databaseKey) {}
    void decode(std::uint32_t number, std::uint8_t* data, std::size_t size) const override
    {
        const auto block = blockKey(databaseKey_, number);
        // CBC works on whole blocks, so bytes after the last whole block stay as they were read.
        aes_.decrypt(agileIv(cipher_, block), data, size - size % AesCbc::kBlock);
    }

private:
    AgileCipher cipher_;
    AesCbc aes_;
    std::uint32_t databaseKey_;
};

[[noreturn]] void unreadable(const std::string& name, const std::string& what)
{
    throw Error(ErrorKind::Encrypted, name + " is encrypted with " + what + ".");
}

void requirePassword(std::string_view password, const std::string& name)
{
    if (password.empty())
        throw Error(ErrorKind::Password, name + ": the database needs a password.");
}

[[noreturn]] void wrongPassword(const std::string& name)
{
    throw Error(ErrorKind::WrongPassword, name + ": wrong password.");
}

// AES-CBC decryption of a copy of `value` under `key`, with the encryptor's salt as the IV.
Secret decrypted(const AgileCipher& cipher, ByteSpan key, ByteSpan value)
{
    Secret out(value.begin(), value.end());
    // The IV must be one cipher block long, whatever the length of the salt. Decryption runs in
    // place, on the copy.
    AesCbc(key).decrypt(sized(Secret(cipher.salt.begin(), cipher.salt.end()), cipher.blockSize), out.data(),
                        out.size());
    return out;
}

std::unique_ptr<PageCodec> agileCodec(std::string_view xml, std::uint32_t databaseKey, std::string_view password,
                                      const std::string& name)
{
    const AgileDescriptor d = parseAgileDescriptor(xml);
    requirePassword(password, name);
    const AgileCipher& p = d.password;
    // The costly spin is done once; the three keys below differ only in the block key hashed after
    // it.
    const Secret spun = agileSpin(p.hash, p.salt, utf16Password(password), d.spinCount);
    const Secret input = decrypted(p, agileKey(p.hash, spun, kVerifierInputBlock, p.keyBytes), d.verifierHashInput);
    const Secret value = decrypted(p, agileKey(p.hash, spun, kVerifierValueBlock, p.keyBytes), d.verifierHashValue);
    // Both decrypted values are cut before use because they are padded to whole cipher blocks: a
    // 20-byte digest, for example, takes up 32 bytes.
    const Secret expected = p.hash.of({ByteSpan(input).first(p.salt.size())});
    if (!sameBytes(expected, ByteSpan(value).first(p.hash.size())))
        wrongPassword(name);
    // The password only unlocks this key, which is the one that decrypts pages. Its length comes
    // from the data cipher, which may differ from the password's cipher.
    const Secret key = decrypted(p, agileKey(p.hash, spun, kKeyValueBlock, p.keyBytes), d.keyValue);
    return std::make_unique<AgileCodec>(d.data, ByteSpan(key).first(d.data.keyBytes), databaseKey);
}

std::unique_ptr<PageCodec> cryptoApiCodec(Bytes info, std::uint32_t databaseKey, std::string_view password,
                                          const std::string& name)
{
    // Always throws, so the code after each check can rely on what was checked.
    const auto malformed = [&](const char* what) {
        throw Error(ErrorKind::Encrypted, name + " has a damaged RC4 CryptoAPI encryption header: " + what + ".");
    };
    if (!info.has(8, 4))
        malformed("it is cut short");
    const std::uint32_t headerSize = info.u32(8);
    constexpr std::size_t kVerifierSize = 4 + 16 + 16 + 4 + 20;
    // The fixed fields take 32 bytes before the provider name. Widening to size_t keeps 12 +
    // headerSize from wrapping where size_t is 64 bits: in 32 bits, 0xFFFFFFF8 + 12 would be 4.
    if (headerSize < 32 || !info.has(12, headerSize) || !info.has(12 + std::size_t{headerSize}, kVerifierSize))
        malformed("it is cut short");
    const Bytes header = info.sub(12, headerSize);
    const std::uint32_t algorithm = header.u32(8), hash = header.u32(12);
    std::uint32_t keyBits = header.u32(16);
    if (algorithm != 0 && algorithm != 0x6801)
        malformed("the cipher is not RC4");
    if (hash != 0 && hash != 0x8004)
        malformed("the hash is not SHA-1");
    if (keyBits == 0) {
        // No key size: the provider's name tells (a "Base" provider has 40-bit keys).
        std::string provider;
        // The name is UTF-16LE; only characters with a zero high byte are kept, in lower case. The
        // match needs a space on both sides of "base", and an empty name gives 128 bits.
        for (std::size_t at = 32; at + 1 < header.size(); at += 2)
            if (header.u8(at + 1) == 0 && header.u8(at) != 0)
                provider += static_cast<char>(std::tolower(header.u8(at)));
        keyBits = provider.find(" base ") != std::string::npos ? 40 : 128;
    }
    // cryptoApiKey divides by 8 and cuts a 20-byte digest, so the size must be whole bytes; 40 to
    // 128 bits are 5 to 16 bytes.
    if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0)
        malformed("the key size is out of range");
    const Bytes verifier = info.sub(12 + std::size_t{headerSize}, kVerifierSize);
    // The offsets used below are constants, which hold only for a 16-byte salt and a 20-byte hash.
    if (verifier.u32(0) != 16)
        malformed("the salt is not 16 bytes");
    if (verifier.u32(36) != 20)
        malformed("the verifier hash is not 20 bytes");
    requirePassword(password, name);

    const Secret password16 = utf16Password(password);
    Secret base = Hash::sha1().of({verifier.sub(4, 16).span(), password16});
    const std::uint8_t block0[4] = {0, 0, 0, 0};
    // The verifier and its hash are one RC4 stream under the key of block 0.
    Secret check(verifier.data() + 20, verifier.data() + 36);
    // The size field at 36 to 39 is left out: it is in clear, and including it would shift the key
    // stream against the hash.
    check.insert(check.end(), verifier.data() + 40, verifier.data() + 60);
    rc4(cryptoApiKey(base, block0, keyBits), check.data(), check.size());
    const Secret hashOfVerifier = Hash::sha1().of({ByteSpan(check).first(16)});
    if (!sameBytes(hashOfVerifier, ByteSpan(check).subspan(16, 20)))
        wrongPassword(name);
    return std::make_unique<CryptoApiCodec>(std::move(base), keyBits, databaseKey);
}

} // namespace

Secret agileSpin(const Hash& hash, ByteSpan salt, ByteSpan password16, std::uint32_t spinCount)
{
    spins.fetch_add(1, std::memory_order_relaxed);
    Secret h = hash.of({salt, password16});
    for (std::uint32_t i = 0; i < spinCount; ++i) {
        // The counter goes in as little-endian bytes on every platform: round 258 is 02 01 00 00.
        const std::uint8_t iterator[4] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                          static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 24)};
        // h is both input and output, so the hash must have taken in all its input before it
        // writes the digest.
        hash.into({iterator, h}, h.data());
    }
    return h;
}

std::uint64_t agileSpins()
{
    return spins.load(std::memory_order_relaxed);
}

Secret agileKey(const Hash& hash, ByteSpan spun, ByteSpan blockKey, std::size_t size)
{
    return sized(hash.of({spun, blockKey}), size);
}

Secret agileIv(const AgileCipher& cipher, ByteSpan blockKey)
{
    return sized(cipher.hash.of({cipher.salt, blockKey}), cipher.blockSize);
}

Secret cryptoApiKey(ByteSpan baseHash, ByteSpan block, std::size_t keyBits)
{
    Secret key = Hash::sha1().of({baseHash, block});
    key.resize(keyBits / 8);
    // The zeros are part of the key: RC4 gives a different stream for these 16 bytes than for the
    // 5 alone.
    if (keyBits == 40)
        key.resize(16, 0);
    return key;
}

std::unique_ptr<PageCodec> officeCodec(ByteSpan encryptionInfo, std::uint32_t databaseKey, std::string_view password,
                                       const std::string& name)
{
    const Bytes info(encryptionInfo);
    if (!info.has(0, 8))
        unreadable(name, "Office encryption, and its encryption header is cut short");
    const std::uint16_t major = info.u16(0), minor = info.u16(2);
    const std::uint32_t flags = info.u32(4);
    if (major == 4 && minor == 4) {
        const auto xml = info.from(8);
        return agileCodec(std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()), databaseKey,
                          password, name);
    }
    if ((major == 2 || major == 3 || major == 4) && minor == 2) {
        // Both flags count: 0x04 alone goes on to RC4, while 0x24 is refused as AES.
        if (!(flags & 0x04))
            unreadable(name, "an Office encryption that this program does not read (no CryptoAPI flag)");
        if (flags & 0x20)
            unreadable(name, "Office standard (AES) encryption, which this program does not read");
        return cryptoApiCodec(info, databaseKey, password, name);
    }
    unreadable(name, "an Office encryption that this program does not read (version " + std::to_string(major) + "."
                         + std::to_string(minor) + ")");
}

} // namespace kova::jet
