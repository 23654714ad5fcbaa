#pragma once
// Office encryption of ACE files ([MS-OFFCRYPTO] as Access applies it to pages). The header
// keeps, in clear at 0x299, a u16 length and then the EncryptionInfo structure:
//
//   +0  u16 major  +2 u16 minor  +4 u32 flags
//   4.4, flags 0x40            agile: the XML descriptor follows at +8 (agile_descriptor.h)
//   2.2 / 3.2 / 4.2, fCryptoAPI (0x04) without fAES (0x20): RC4 CryptoAPI
//       +8  u32 header size H, then EncryptionHeader (H bytes):
//           +0 flags  +8 algID (0x6801 RC4, or 0)  +12 algIDHash (0x8004 SHA-1, or 0)
//           +16 key size in bits (40..128, 0: 40 for a "Base" provider, else 128)  +32 CSP name
//       +12+H EncryptionVerifier: u32 salt size (16), salt, 16 bytes encrypted verifier,
//             u32 verifier hash size (20), 20 bytes encrypted verifier hash
//
// The password is hashed as UTF-16LE. Pages are encrypted block by block with the page's block
// key (page_codec.h) as the block number of the scheme.

#include "platform/jet/agile_descriptor.h"
#include "platform/jet/page_codec.h"

#include <memory>
#include <string>
#include <string_view>

namespace kova::jet {

// The codec for an ACE file whose database key is non-zero, once the password has been checked
// against the file's verifier. `name` names the file in messages. Raises Error: Password when no
// password was given, WrongPassword when it does not match, Encrypted for a malformed
// EncryptionInfo or a scheme that this program does not read.
std::unique_ptr<PageCodec> officeCodec(ByteSpan encryptionInfo, std::uint32_t databaseKey,
                                       std::string_view password, const std::string& name);

// The derivations, also used by the encoders that write encrypted test files.
// Agile: the password hashed with the salt, then spun: H(i as u32 LE + previous) spinCount times.
// The spin is what opening a protected file costs (up to seconds for a large spin count); each
// one is counted, so tests and benchmarks can tell that a file is opened once, not once per use.
Secret agileSpin(const Hash& hash, ByteSpan salt, ByteSpan password16, std::uint32_t spinCount);
// The spins made by this process so far. A hook for tests, which count the spins of an opening;
// the programs do not use it.
std::uint64_t agileSpins();
// Agile: the key for one of the fixed block keys, H(spun + blockKey) cut or padded with 0x36.
Secret agileKey(const Hash& hash, ByteSpan spun, ByteSpan blockKey, std::size_t size);
// Agile: the IV of a page (or of the key encryptor, from its salt): H(salt + blockKey), cut or padded.
Secret agileIv(const AgileCipher& cipher, ByteSpan blockKey);
// RC4 CryptoAPI: the RC4 key of one block, SHA-1(SHA-1(salt + password) + block) cut to the
// key size; a 40-bit key is padded with zeros to 128 bits.
Secret cryptoApiKey(ByteSpan baseHash, ByteSpan block, std::size_t keyBits);

// The fixed block keys of agile encryption.
inline constexpr std::uint8_t kVerifierInputBlock[8] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
inline constexpr std::uint8_t kVerifierValueBlock[8] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
inline constexpr std::uint8_t kKeyValueBlock[8] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};

} // namespace kova::jet
