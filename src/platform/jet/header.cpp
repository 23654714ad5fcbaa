#include "platform/jet/header.h"

#include "platform/jet/office_crypto.h"
#include "platform/jet/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace kova::jet {
namespace {

constexpr std::size_t kMaskStart = 0x18;

// The database password of a Jet 3 / Jet 4 header, as UTF-8; empty when there is none.
// Jet 3 keeps up to 20 bytes in the database code page. Jet 4 keeps up to 20 UTF-16LE characters,
// masked once more with the creation date truncated to a whole number of days, repeated every
// 4 bytes. The copy is wiped when the caller is done with it.
SecretString storedPassword(const Secret& h, bool jet3, std::uint16_t codePage)
{
    Secret field(h.begin() + 0x42, h.begin() + 0x42 + (jet3 ? 20 : 40));
    std::size_t length = 0;
    if (jet3) {
        while (length < field.size() && field[length] != 0)
            ++length;
        std::string text = decodeCodePage(Bytes(std::span(field.data(), length)), codePage);
        SecretString out(text.begin(), text.end());
        wipe(text.data(), text.size());
        return out;
    }
    double created;
    std::memcpy(&created, &h[0x72], sizeof created);
    std::int32_t days = 0;
    if (std::isfinite(created) && created > -2147483648.0 && created < 2147483648.0)
        days = static_cast<std::int32_t>(created);
    const auto mask = static_cast<std::uint32_t>(days);
    for (std::size_t i = 0; i < field.size(); ++i)
        field[i] ^= static_cast<std::uint8_t>(mask >> (8 * (i % 4)));
    while (length + 1 < field.size() && (field[length] != 0 || field[length + 1] != 0))
        length += 2;
    std::string text = decodeUtf16(Bytes(std::span(field.data(), length)));
    SecretString out(text.begin(), text.end());
    wipe(text.data(), text.size());
    return out;
}

// The codec for the pages of a file with a non-zero database key, once the password is known to
// fit: Office encryption for ACE, the password-free RC4 page encoding for Jet 3 / Jet 4.
std::shared_ptr<const PageCodec> codecFor(const PageFile& file, Version version, std::uint32_t key,
                                          std::string_view password, const std::string& name)
{
    if (key == 0)
        return nullptr;
    if (version < Version::Ace12)
        return std::make_shared<JetRc4Codec>(key);
    // EncryptionInfo: u16 length at 0x299, then that many bytes, all within page 0.
    constexpr std::size_t kInfo = 0x299;
    const auto cut = [&] {
        throw Error(ErrorKind::Encrypted, name + " is encrypted with Office encryption, and its encryption header "
                                                 "is cut short.");
    };
    if (file.fileSize() < kInfo + 2)
        cut();
    const std::vector<std::uint8_t> length = file.readAt(kInfo, 2);
    const std::size_t size = length[0] | (length[1] << 8);
    if (kInfo + 2 + size > kJet4Format.pageSize)
        cut();
    const std::vector<std::uint8_t> info = file.readAt(kInfo + 2, size);
    return officeCodec(info, key, password, name);
}

} // namespace

Header readHeader(PageFile& file, std::string_view password, bool catalog)
{
    const std::string name = "'" + file.name() + "'";
    if (file.fileSize() < kJet3Format.pageSize)
        throw Error(ErrorKind::NotADatabase, name + " is not an Access database: it is too short.");
    // The header holds the database password: kept where it is wiped when reading ends.
    Secret h(kJet3Format.pageSize);
    {
        std::vector<std::uint8_t> raw = file.readAt(0, kJet3Format.pageSize);
        std::copy(raw.begin(), raw.end(), h.begin());
        wipe(raw.data(), raw.size());
    }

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

    // The masked region is RC4 under a fixed key.
    static const std::uint8_t kMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
    rc4(kMaskKey, &h[kMaskStart], jet3 ? 126 : 128);

    Header header{version, static_cast<std::uint16_t>(h[0x3C] | (h[0x3D] << 8))};
    const std::uint32_t key = Bytes(std::span<const std::uint8_t>(h)).u32(0x3E);
    // An ACE file's password is its Office encryption; the password field means nothing there.
    if (version < Version::Ace12) {
        const SecretString stored = storedPassword(h, jet3, header.codePage);
        if (!stored.empty() && password.empty())
            throw Error(ErrorKind::Password, name + ": the database needs a password.");
        if (!stored.empty() && std::string_view(stored) != password)
            throw Error(ErrorKind::WrongPassword, name + ": wrong password.");
    }
    std::shared_ptr<const PageCodec> codec = codecFor(file, version, key, password, name);

    if (file.fileSize() < std::uint64_t{3} * format.pageSize)
        throw Error(ErrorKind::Damaged, "The database " + name + " is truncated: it ends at byte "
                                            + std::to_string(file.fileSize()) + ", before its catalog (page 2).");
    file.setPageSize(format.pageSize, std::move(codec));
    if (catalog)
        checkCatalogPage(file);
    return header;
}

void checkCatalogPage(PageFile& file)
{
    if (file.page(2).type() != 0x02)
        throw Error(ErrorKind::Damaged, "The database '" + file.name() + "' is damaged: its catalog is missing.");
}

} // namespace kova::jet
