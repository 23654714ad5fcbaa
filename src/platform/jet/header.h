#pragma once
// The header page (page 0): which version wrote the file, its code page, and whether it may be
// read at all. Bytes 0x18 onwards of the header are masked with a fixed RC4 keystream.
//
//   offset  size  field
//   0x00    4     00 01 00 00
//   0x04    15    "Standard Jet DB" / "Standard ACE DB"
//   0x14    1     version byte (0 Jet 3, 1 Jet 4, 2.. ACE)
//   0x3C    2     code page of Jet 3 text (masked)
//   0x3E    4     page encryption key, 0 when the pages are plain (masked)
//   0x42    20/40 database password: Jet 3 bytes; Jet 4 UCS-2, also masked with the creation date
//   0x72    8     creation date (Jet 4 / ACE, masked)
//   0x299   2+L   ACE: Office EncryptionInfo, in clear (office_crypto.h)

#include "platform/jet/format.h"
#include "platform/jet/page_file.h"

#include <cstdint>
#include <string_view>

namespace kova::jet {

struct Header {
    Version version;
    std::uint16_t codePage;
};

// Reads and checks the header; sets the page size of `file` and, for a protected file, the codec
// of its pages once `password` is known to fit (an empty password is none). Nothing past page 0
// is read before that. Raises NotADatabase, UnknownVersion, Password (none given),
// WrongPassword, Encrypted (a scheme not read, or a damaged encryption header) or Damaged for a
// file this engine must not read. With `catalog` false, the page of the catalog is not looked at
// (a salvage read opens files whose catalog is gone, see checkCatalogPage).
Header readHeader(PageFile& file, std::string_view password = {}, bool catalog = true);

// Raises Damaged when page 2, where the catalog's definition always is, is no definition page.
void checkCatalogPage(PageFile& file);

} // namespace kova::jet
