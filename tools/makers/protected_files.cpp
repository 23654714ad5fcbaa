/*
 * Turns an unencrypted Jet database image into a password-protected one, under the Jet RC4, Office
 * CryptoAPI or Office agile scheme. protect drives it: it unmasks the page 0 header, writes the
 * database key and any Jet password, masks the header again, then encrypts the pages from 1 on.
 * For the Office schemes a builder first produces the EncryptionInfo block stored in page 0 and
 * hands back the key material that the page loop needs. Salts, verifiers and keys come from
 * pattern, so equal input gives equal output.
 */
#include "protected_files.h"

#include "platform/jet/office_crypto.h"

#include <nettle/base64.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kova::makers {
namespace {

using jet::ByteSpan;
using jet::Secret;

// The masked header range starts here; the database key, password field and creation date all lie
// inside it, so they can be read or written only while it is unmasked.
constexpr std::size_t kMaskStart = 0x18;
// A two-byte little-endian length stands here, followed by the EncryptionInfo itself. It lies
// beyond the masked range, so it can be written after the header is masked again.
constexpr std::size_t kInfoAt = 0x299;
const std::uint8_t kMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};

void putU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Fixed "random" bytes: the files are test data, and the same input gives the same file.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> out(size);
    // The seed keeps the salts, verifiers and keys apart: seed 1 starts 31, 48, 65, while seed 2
    // starts 62, 79, 96.
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(seed * 31 + i * 17 + (i >> 3));
    return out;
}

// The raw encoder writes no terminator, so the string is sized to exactly the encoded length,
// padding included: 16 bytes give 24 characters.
std::string base64(ByteSpan bytes)
{
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(out.data(), bytes.size(), bytes.data());
    return out;
}

// Encrypts in place and may grow the data: zeros fill it up to a whole number of 16-byte blocks,
// so a 20-byte SHA-1 hash becomes 32 bytes while a 64-byte hash keeps its size.
void aes(ByteSpan key, ByteSpan iv, Secret& data)
{
    data.resize((data.size() + 15) / 16 * 16, 0);
    jet::AesCbc(key).encrypt(iv, data.data(), data.size());
}

// Cuts a longer salt to size, or fills a shorter one with 0x36.
Secret padded(ByteSpan salt, std::size_t size)
{
    Secret out(salt.begin(), salt.end());
    out.resize(size, 0x36);
    return out;
}

// Sets the Jet 4 database password field (masked with the creation date) or Jet 3's.
void setJetPassword(std::vector<std::uint8_t>& h, bool jet3, std::string_view password)
{
    // Jet 3 takes one byte per character and no date mask; characters after the twentieth are
    // dropped and unused bytes are zero.
    if (jet3) {
        for (std::size_t i = 0; i < 20; ++i)
            h[0x42 + i] = i < password.size() ? static_cast<std::uint8_t>(password[i]) : 0;
        return;
    }
    double created;
    std::memcpy(&created, &h[0x72], sizeof created);
    // The fraction of the date is dropped and a non-finite date counts as 0. A date of 45000.5
    // gives 0xAFC8, so the mask bytes repeat as C8 AF 00 00, and "a" (61 00) is stored as A9 AF.
    const auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::isfinite(created) ? created : 0));
    const Secret utf16 = jet::utf16Password(password);
    for (std::size_t i = 0; i < 40; ++i)
        h[0x42 + i] = static_cast<std::uint8_t>((i < utf16.size() ? utf16[i] : 0) ^ (mask >> (8 * (i % 4))));
}

// Builds the binary EncryptionInfo and returns in baseHash the SHA-1 of salt and password, from
// which the caller derives each page's RC4 key.
std::vector<std::uint8_t> cryptoApiInfo(const Protection& p, std::string_view password, Secret& baseHash)
{
    std::vector<std::uint8_t> info = {4, 0, 2, 0};
    appendU32(info, 0x0C);
    std::vector<std::uint8_t> header;
    appendU32(header, 0x0C);   // flags
    appendU32(header, 0);      // size extra
    appendU32(header, 0x6801); // RC4
    appendU32(header, 0x8004); // SHA-1
    appendU32(header, static_cast<std::uint32_t>(p.keyBits));
    appendU32(header, 1); // provider type
    appendU32(header, 0);
    appendU32(header, 0);
    for (char c : std::string_view("Microsoft Enhanced Cryptographic Provider v1.0")) {
        header.push_back(static_cast<std::uint8_t>(c));
        header.push_back(0);
    }
    header.insert(header.end(), {0, 0});
    // The header's size must precede it, which is why it is built separately: 32 bytes of numbers,
    // 92 of name and 2 of terminator make 126.
    appendU32(info, static_cast<std::uint32_t>(header.size()));
    info.insert(info.end(), header.begin(), header.end());

    const std::vector<std::uint8_t> salt = pattern(16, 1);
    const std::vector<std::uint8_t> verifier = pattern(16, 2);
    const Secret password16 = jet::utf16Password(password);
    baseHash = jet::Hash::sha1().of({salt, password16});
    // Verifier and hash are encrypted as one run of 36 bytes under the key of block 0, so the hash
    // continues the key stream where the verifier ends. Encrypting them separately would give
    // different hash bytes.
    Secret stream(verifier.begin(), verifier.end());
    const Secret hash = jet::Hash::sha1().of({verifier});
    stream.insert(stream.end(), hash.begin(), hash.end());
    const std::uint8_t block0[4] = {0, 0, 0, 0};
    jet::rc4(jet::cryptoApiKey(baseHash, block0, p.keyBits), stream.data(), stream.size());
    appendU32(info, 16);
    info.insert(info.end(), salt.begin(), salt.end());
    info.insert(info.end(), stream.begin(), stream.begin() + 16);
    appendU32(info, 20);
    info.insert(info.end(), stream.begin() + 16, stream.end());
    return info;
}

// Builds the XML EncryptionInfo. The password protects only the stored copy of secretKey; the
// pages are encrypted with secretKey itself, so data and secretKey go back to the caller.
std::vector<std::uint8_t> agileInfo(const Protection& p, std::string_view password, jet::AgileCipher& data,
                                    Secret& secretKey)
{
    const std::optional<jet::Hash> hash = jet::Hash::named(p.hash);
    if (!hash)
        throw std::invalid_argument("unknown hash " + p.hash);
    data.hash = *hash;
    data.keyBytes = p.keyBits / 8;
    data.blockSize = 16;
    data.salt = pattern(16, 3);
    // Copied before its salt is replaced: both share hash, key size and block size, but the page
    // salt and the password salt differ.
    jet::AgileCipher key = data;
    key.salt = pattern(16, 4);
    const std::vector<std::uint8_t> plainKey = pattern(data.keyBytes, 5);
    secretKey.assign(plainKey.begin(), plainKey.end());

    const Secret spun = jet::agileSpin(key.hash, key.salt, jet::utf16Password(password), p.spinCount);
    const Secret iv = padded(key.salt, 16);
    const std::vector<std::uint8_t> input = pattern(16, 6);
    Secret hashInput(input.begin(), input.end());
    Secret hashValue = key.hash.of({input});
    // A copy is encrypted, since secretKey must stay plain for the page loop in protect.
    Secret keyValue = secretKey;
    // The three values share one IV, but each has its own block constant and so its own key.
    aes(jet::agileKey(key.hash, spun, jet::kVerifierInputBlock, key.keyBytes), iv, hashInput);
    aes(jet::agileKey(key.hash, spun, jet::kVerifierValueBlock, key.keyBytes), iv, hashValue);
    aes(jet::agileKey(key.hash, spun, jet::kKeyValueBlock, key.keyBytes), iv, keyValue);

    const std::string params = " blockSize=\"16\" keyBits=\"" + std::to_string(p.keyBits) + "\" hashSize=\""
                               + std::to_string(hash->size()) + "\" cipherAlgorithm=\"AES\" cipherChaining=\""
                               "ChainingModeCBC\" hashAlgorithm=\"" + p.hash + "\"";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
        "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<keyData saltSize=\"16\"" + params + " saltValue=\"" + base64(data.salt) + "\"/>"
        "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<p:encryptedKey spinCount=\"" + std::to_string(p.spinCount) + "\" saltSize=\"16\"" + params
        + " saltValue=\"" + base64(key.salt) + "\" encryptedVerifierHashInput=\"" + base64(hashInput)
        + "\" encryptedVerifierHashValue=\"" + base64(hashValue) + "\" encryptedKeyValue=\"" + base64(keyValue)
        + "\"/></keyEncryptor></keyEncryptors></encryption>";
    std::vector<std::uint8_t> info = {4, 0, 4, 0};
    appendU32(info, 0x40);
    info.insert(info.end(), xml.begin(), xml.end());
    return info;
}

} // namespace

// Reads back what setEncryptionInfo stored, without the length; the file must hold all the bytes
// that the length counts.
std::vector<std::uint8_t> encryptionInfo(const std::vector<std::uint8_t>& file)
{
    const std::size_t size = file[kInfoAt] | (file[kInfoAt + 1] << 8);
    return std::vector<std::uint8_t>(file.begin() + kInfoAt + 2, file.begin() + kInfoAt + 2 + size);
}

void setEncryptionInfo(std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& info)
{
    // At most 3429 bytes fit, as 4096 less 667 for the offset and length; a longer block throws
    // before the file is touched.
    if (kInfoAt + 2 + info.size() > 4096)
        throw std::invalid_argument("EncryptionInfo past page 0");
    // Clears the rest of page 0, so nothing of a longer earlier block remains behind a shorter
    // one.
    std::fill(file.begin() + kInfoAt, file.begin() + 4096, 0);
    putU16(file, kInfoAt, static_cast<std::uint32_t>(info.size()));
    std::copy(info.begin(), info.end(), file.begin() + kInfoAt + 2);
}

std::vector<std::uint8_t> protect(std::vector<std::uint8_t> file, const Protection& p, std::string_view password)
{
    if (file.size() < 4096 || file[0x14] > 6)
        throw std::invalid_argument("not an unprotected database");
    const bool office = p.kind != Protection::JetRc4;
    if (office && file[0x14] == 1)
        file[0x14] = 3;
    // Jet RC4 takes version bytes 0 and 1, the Office schemes 2 to 6; a byte of 1 was just raised
    // to 3 for them, so only 0 is refused there.
    if (office != (file[0x14] >= 2))
        throw std::invalid_argument("the scheme does not fit the file's version");
    const bool jet3 = file[0x14] == 0;
    const std::size_t pageSize = jet3 ? 2048 : 4096;
    const std::size_t masked = jet3 ? 126 : 128;

    // RC4 is its own inverse: this call unmasks the header and the same call below masks it again,
    // so both must cover the same length.
    jet::rc4(kMaskKey, &file[kMaskStart], masked);
    for (int i = 0; i < 4; ++i)
        file[0x3E + i] = static_cast<std::uint8_t>(p.databaseKey >> (8 * i));
    if (!office && !password.empty())
        setJetPassword(file, jet3, password);
    jet::rc4(kMaskKey, &file[kMaskStart], masked);

    // Bytes after the last whole page are left as they are.
    const std::size_t pages = file.size() / pageSize;
    const auto page = [&](std::size_t n) { return file.data() + n * pageSize; };
    const auto blockKey = [&](std::size_t n) { return jet::blockKey(p.databaseKey, static_cast<std::uint32_t>(n)); };
    if (p.kind == Protection::JetRc4) {
        const jet::JetRc4Codec codec(p.databaseKey);
        // Decoding also encrypts here, because RC4 applies the same key stream both ways. Page 0
        // stays readable, as it holds what is needed to open the rest.
        for (std::size_t n = 1; n < pages; ++n)
            codec.decode(static_cast<std::uint32_t>(n), page(n), pageSize);
    } else if (p.kind == Protection::CryptoApi) {
        Secret base;
        setEncryptionInfo(file, cryptoApiInfo(p, password, base));
        for (std::size_t n = 1; n < pages; ++n)
            jet::rc4(jet::cryptoApiKey(base, blockKey(n), p.keyBits), page(n), pageSize);
    } else {
        jet::AgileCipher data;
        Secret key;
        setEncryptionInfo(file, agileInfo(p, password, data, key));
        const jet::AesCbc aes(key);
        // The page size is a multiple of 16, so AES needs no padding and pages keep their place;
        // each gets an IV from its own number.
        for (std::size_t n = 1; n < pages; ++n)
            aes.encrypt(jet::agileIv(data, blockKey(n)), page(n), pageSize);
    }
    return file;
}

} // namespace kova::makers
