#pragma once
// Writes protected copies of an unprotected database, for the tests and the protected-file
// benchmark: the reverse of what the engine does to read them, with the same derivations
// (platform/jet/office_crypto.h) and the same library.
//
//   JetRc4     Jet 3 / Jet 4 page encoding under a database key, and a database password when one
//              is given (the page encoding itself needs none)
//   CryptoApi  Office RC4 CryptoAPI (40- or 128-bit keys)
//   Agile      Office agile encryption (AES-128/192/256, SHA-1/256/384/512, any spin count)
// The Office schemes are for ACE files; a Jet 4 file given to them is made an ACE file by its
// version byte, as the structures that reading needs are the same.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova::makers {

struct Protection {
    enum Kind { JetRc4, CryptoApi, Agile } kind = JetRc4;
    std::uint32_t databaseKey = 0x5A3C9E17;
    std::size_t keyBits = 256;    // CryptoApi: 40..128; Agile: 128, 192 or 256
    std::string hash = "SHA512";  // Agile
    std::uint32_t spinCount = 100'000; // Agile
};

// `file` (the bytes of a whole unprotected database) protected as `protection` says, with
// `password` (empty for Jet page encoding alone).
std::vector<std::uint8_t> protect(std::vector<std::uint8_t> file, const Protection& protection,
                                  std::string_view password);

// The file's header field of the Office EncryptionInfo (u16 length at 0x299, then its bytes),
// replaced: for tests that craft damaged encryption headers.
void setEncryptionInfo(std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& info);
std::vector<std::uint8_t> encryptionInfo(const std::vector<std::uint8_t>& file);

} // namespace kova::makers
