#pragma once
// The XML descriptor of Office agile encryption, as an encrypted ACE file keeps it after the
// first 8 bytes of its EncryptionInfo: how the data key is derived from the password and which
// hash and cipher encrypt the pages. Only what reading needs is taken:
//
//   <keyData saltSize blockSize keyBits hashSize cipherAlgorithm cipherChaining hashAlgorithm
//            saltValue/>                                     the pages' cipher and IV salt
//   <p:encryptedKey spinCount saltSize blockSize keyBits hashSize cipherAlgorithm
//            cipherChaining hashAlgorithm saltValue encryptedVerifierHashInput
//            encryptedVerifierHashValue encryptedKeyValue/>   the password's key encryptor
//
// Byte values are Base64. Every size is checked against the bounds below and against the
// others (a salt of saltSize bytes, a hash of hashSize bytes, whole cipher blocks), so a
// crafted descriptor is refused before anything is derived from it.

#include "platform/jet/crypto.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kova::jet {

struct AgileCipher {
    Hash hash = Hash::sha1();
    std::size_t keyBytes = 0;  // 16, 24 or 32 (AES-128, -192, -256)
    std::size_t blockSize = 0; // 16
    std::vector<std::uint8_t> salt;
};

struct AgileDescriptor {
    AgileCipher data;     // keyData
    AgileCipher password; // the password's encryptedKey
    std::uint32_t spinCount = 0;
    std::vector<std::uint8_t> verifierHashInput;
    std::vector<std::uint8_t> verifierHashValue;
    std::vector<std::uint8_t> keyValue;
};

// The bounds of a descriptor. Access writes a spin count of 100,000, 16-byte salts and
// descriptors of about 1 KiB; a larger spin count would only make opening slow (each spin is one
// hash), so counts past kMaxSpinCount are refused rather than spun through.
inline constexpr std::uint32_t kMaxSpinCount = 10'000'000;
inline constexpr std::size_t kMaxSaltSize = 64;
inline constexpr std::size_t kMaxDescriptorSize = 64 * 1024;
inline constexpr std::size_t kMaxEncryptedValueSize = 256;

// Parses the descriptor; raises Error (Encrypted) with what is wrong or not supported.
AgileDescriptor parseAgileDescriptor(std::string_view xml);

} // namespace kova::jet
