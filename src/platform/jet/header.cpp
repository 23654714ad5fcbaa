#include "platform/jet/header.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace kova::jet {
namespace {

constexpr std::size_t kMaskStart = 0x18;

// The RC4 keystream of the fixed key C7 DA 39 6B that masks the header.
std::array<std::uint8_t, 128> headerMask()
{
    const std::uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<std::uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::array<std::uint8_t, 128> out{};
    for (int n = 0, i = 0, j = 0; n < 128; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = s[(s[i] + s[j]) & 0xFF];
    }
    return out;
}

std::string encryptionScheme(const PageFile& file)
{
    if (file.fileSize() < 0x299 + 2 + 8)
        return "Office encryption";
    std::vector<std::uint8_t> info = file.readAt(0x299, 2 + 8);
    Bytes b(info);
    std::uint16_t major = b.u16(2), minor = b.u16(4);
    std::uint32_t flags = b.u32(6);
    if (major == 4 && minor == 4)
        return "Office agile encryption";
    if ((major == 2 || major == 3 || major == 4) && minor == 2)
        return (flags & 0x20) ? "Office standard (AES) encryption" : "Office RC4 CryptoAPI encryption";
    if (major == 1 && minor == 1)
        return "Office RC4 encryption";
    return "Office encryption";
}

bool hasPassword(const std::vector<std::uint8_t>& h, bool jet3)
{
    if (jet3) {
        for (std::size_t i = 0; i < 20; ++i)
            if (h[0x42 + i] != 0)
                return true;
        return false;
    }
    // The 40 password bytes are masked once more with the creation date, truncated to a
    // whole number of days, repeated every 4 bytes.
    double created;
    std::memcpy(&created, &h[0x72], sizeof created);
    std::int32_t days = 0;
    if (std::isfinite(created) && created > -2147483648.0 && created < 2147483648.0)
        days = static_cast<std::int32_t>(created);
    std::uint32_t mask = static_cast<std::uint32_t>(days);
    for (std::size_t i = 0; i < 40; ++i) {
        auto m = static_cast<std::uint8_t>(mask >> (8 * (i % 4)));
        if ((h[0x42 + i] ^ m) != 0)
            return true;
    }
    return false;
}

} // namespace

Header readHeader(PageFile& file)
{
    const std::string name = "'" + file.path().string() + "'";
    if (file.fileSize() < kJet3Format.pageSize)
        throw Error(ErrorKind::NotADatabase, name + " is not an Access database: it is too short.");
    std::vector<std::uint8_t> h = file.readAt(0, kJet3Format.pageSize);

    static const std::uint8_t kStart[4] = {0x00, 0x01, 0x00, 0x00};
    std::string engine(reinterpret_cast<const char*>(&h[4]), 15);
    if (std::memcmp(h.data(), kStart, 4) != 0)
        throw Error(ErrorKind::NotADatabase, name + " is not an Access database.");
    if (engine == "MSISAM Database")
        throw Error(ErrorKind::NotADatabase, name + " is a Microsoft Money file, not an Access database.");
    if (engine != "Standard Jet DB" && engine != "Standard ACE DB")
        throw Error(ErrorKind::NotADatabase, name + " is not an Access database.");

    Version version;
    if (!versionFromByte(h[0x14], version))
        throw Error(ErrorKind::UnknownVersion,
                    name + " was written by a database version this program does not know (version byte "
                        + std::to_string(h[0x14]) + ").");
    const Format& format = formatOf(version);
    const bool jet3 = version == Version::Jet3;

    const auto mask = headerMask();
    const std::size_t masked = jet3 ? 126 : 128;
    for (std::size_t i = 0; i < masked; ++i)
        h[kMaskStart + i] ^= mask[i];

    Header header{version, static_cast<std::uint16_t>(h[0x3C] | (h[0x3D] << 8))};
    std::uint32_t key = Bytes(h).u32(0x3E);
    if (key != 0) {
        if (version >= Version::Ace12)
            throw Error(ErrorKind::Encrypted,
                        name + " is encrypted with " + encryptionScheme(file) + "; a password is required.");
        throw Error(ErrorKind::Encrypted, name + " is encoded; this program cannot read encoded databases.");
    }
    if (hasPassword(h, jet3))
        throw Error(ErrorKind::Password, name + " is protected by a database password.");

    if (file.fileSize() < std::uint64_t{3} * format.pageSize)
        throw Error(ErrorKind::Damaged, "The database " + name + " is truncated: it ends at byte "
                                            + std::to_string(file.fileSize()) + ", before its catalog (page 2).");
    file.setPageSize(format.pageSize);
    if (file.page(2).type() != 0x02)
        throw Error(ErrorKind::Damaged, "The database " + name + " is damaged: its catalog is missing.");
    return header;
}

} // namespace kova::jet
