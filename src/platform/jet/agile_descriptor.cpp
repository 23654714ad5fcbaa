/*
 * Turns the XML encryption descriptor into checked sizes, salts and encrypted values, without
 * deriving a key. parseAgileDescriptor pulls start tags from the Elements scanner, keeps copies of
 * the attributes of two of them, and converts these once the scan is over. The conversion helpers
 * build on one another, and whatever they reject ends in refuse, which throws, so a caller never
 * gets a half-filled descriptor. The ciphers must be read before the encrypted values, whose least
 * sizes come from the salt, hash and key sizes found there.
 */
#include "platform/jet/agile_descriptor.h"

#include "platform/jet/error.h"

#include <charconv>
#include <map>
#include <optional>
#include <string>

namespace kova::jet {
namespace {

using Attributes = std::map<std::string, std::string, std::less<>>;

// `what` continues a sentence whose subject is the descriptor, so callers pass a verb phrase
// without the final period.
[[noreturn]] void refuse(const std::string& what)
{
    throw Error(ErrorKind::Encrypted, "The file's agile encryption descriptor " + what + ".");
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Walks the elements of the descriptor: each start tag's local name (without a prefix) and its
// attributes. Text, comments, declarations and end tags are skipped. One pass, no recursion.
class Elements {
public:
    // Keeps a view and not a copy, so the text must outlive the scanner.
    explicit Elements(std::string_view xml) : xml_(xml) {}

    // The next start tag; false at the end of the text.
    bool next(std::string& name, Attributes& attributes)
    {
        for (;;) {
            const std::size_t open = xml_.find('<', at_);
            if (open == std::string_view::npos)
                return false;
            at_ = open + 1;
            if (at_ >= xml_.size())
                refuse("ends inside a tag");
            const char first = xml_[at_];
            if (first == '?' || first == '!' || first == '/') {
                // A comment may contain '>' itself, so it ends at "-->"; the other skipped tags
                // end at the first '>'.
                const std::string_view end = xml_.substr(at_, 3) == "!--" ? "-->" : ">";
                const std::size_t close = xml_.find(end, at_);
                if (close == std::string_view::npos)
                    refuse("ends inside a tag");
                at_ = close + end.size();
                continue;
            }
            name = localName(word());
            // The caller passes the same map for each tag, and emplace would keep a value left
            // over from the tag before.
            attributes.clear();
            readAttributes(attributes);
            return true;
        }
    }

private:
    // Reads up to white space, '/', '>' or '='. The result can be empty, which readAttributes
    // refuses as a key.
    std::string_view word()
    {
        const std::size_t start = at_;
        while (at_ < xml_.size() && !isSpace(xml_[at_]) && xml_[at_] != '/' && xml_[at_] != '>' && xml_[at_] != '=')
            ++at_;
        return xml_.substr(start, at_ - start);
    }

    // "p:encryptedKey" becomes "encryptedKey"; the prefix is dropped without looking at the
    // namespace it stands for.
    static std::string localName(std::string_view name)
    {
        const std::size_t colon = name.find(':');
        return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
    }

    void skipSpace()
    {
        while (at_ < xml_.size() && isSpace(xml_[at_]))
            ++at_;
    }

    void readAttributes(Attributes& attributes)
    {
        for (;;) {
            skipSpace();
            if (at_ >= xml_.size())
                refuse("ends inside a tag");
            if (xml_[at_] == '>') {
                ++at_;
                return;
            }
            // The slash of a self-closing tag is stepped over, so "<a/>" ends at its '>' like any
            // other tag.
            if (xml_[at_] == '/') {
                ++at_;
                continue;
            }
            const std::string_view key = word();
            skipSpace();
            if (key.empty() || at_ >= xml_.size() || xml_[at_] != '=')
                refuse("has a malformed attribute");
            ++at_;
            skipSpace();
            if (at_ >= xml_.size() || (xml_[at_] != '"' && xml_[at_] != '\''))
                refuse("has a malformed attribute");
            const char quote = xml_[at_++];
            const std::size_t close = xml_.find(quote, at_);
            if (close == std::string_view::npos)
                refuse("ends inside an attribute");
            // When a name occurs twice in one tag, the first value stays, because emplace does not
            // overwrite. Values are kept as written, with no entities decoded.
            attributes.emplace(localName(key), std::string(xml_.substr(at_, close - at_)));
            at_ = close + 1;
        }
    }

    std::string_view xml_;
    // Index of the next unread character; after next() returns true it is just past the '>' of
    // that tag.
    std::size_t at_ = 0;
};

const std::string& attribute(const Attributes& a, const char* element, const char* name)
{
    const auto it = a.find(name);
    if (it == a.end())
        refuse(std::string("lacks ") + element + "/@" + name);
    return it->second;
}

std::uint32_t number(const Attributes& a, const char* element, const char* name)
{
    const std::string& text = attribute(a, element, name);
    std::uint32_t value = 0;
    // from_chars skips no white space, takes no sign here and reports overflow. Comparing `end`
    // with the end of the text also refuses trailing characters, such as "16x".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        refuse(std::string("has a bad number in ") + element + "/@" + name);
    return value;
}

// Decodes a Base64 attribute to between 1 and maxSize bytes. The text's length is checked first,
// so an oversized one is never decoded: a limit of 64 bytes admits 144 characters, while 64 bytes
// need only 88.
std::vector<std::uint8_t> bytes(const Attributes& a, const char* element, const char* name, std::size_t maxSize)
{
    const std::string& text = attribute(a, element, name);
    // Base64 takes 4 characters for 3 bytes; white space aside, a longer text is too long.
    if (text.size() > 2 * maxSize + 16)
        refuse(std::string("has an oversized ") + element + "/@" + name);
    std::optional<std::vector<std::uint8_t>> value = base64(text);
    if (!value || value->empty() || value->size() > maxSize)
        refuse(std::string("has a bad value in ") + element + "/@" + name);
    return std::move(*value);
}

AgileCipher cipher(const Attributes& a, const char* element)
{
    AgileCipher c;
    if (attribute(a, element, "cipherAlgorithm") != "AES")
        refuse(std::string("names a cipher other than AES in ") + element);
    if (attribute(a, element, "cipherChaining") != "ChainingModeCBC")
        refuse(std::string("names a chaining other than CBC in ") + element);
    const std::optional<Hash> hash = Hash::named(attribute(a, element, "hashAlgorithm"));
    if (!hash)
        refuse(std::string("names an unsupported hash in ") + element);
    c.hash = *hash;
    // The size is implied by the hash's name, so a different number means that the descriptor
    // contradicts itself.
    if (number(a, element, "hashSize") != c.hash.size())
        refuse(std::string("gives a hash size that does not match its hash in ") + element);
    const std::uint32_t keyBits = number(a, element, "keyBits");
    if (keyBits != 128 && keyBits != 192 && keyBits != 256)
        refuse(std::string("gives a key size AES does not have in ") + element);
    // From here on the key is counted in bytes: 256 bits give 32.
    c.keyBytes = keyBits / 8;
    c.blockSize = number(a, element, "blockSize");
    if (c.blockSize != AesCbc::kBlock)
        refuse(std::string("gives a block size AES does not have in ") + element);
    const std::uint32_t saltSize = number(a, element, "saltSize");
    if (saltSize == 0 || saltSize > kMaxSaltSize)
        refuse(std::string("gives a salt size out of range in ") + element);
    c.salt = bytes(a, element, "saltValue", kMaxSaltSize);
    // The declared size is compared with the decoded bytes, not with the length of the Base64
    // text.
    if (c.salt.size() != saltSize)
        refuse(std::string("has a salt that does not match its size in ") + element);
    return c;
}

// An encrypted value: whole cipher blocks, at least `least` bytes of plain text.
std::vector<std::uint8_t> encrypted(const Attributes& a, const char* name, std::size_t least)
{
    std::vector<std::uint8_t> value = bytes(a, "encryptedKey", name, kMaxEncryptedValueSize);
    // Encryption fills whole blocks, so a value can be longer than its plain text: a 20-byte hash
    // needs 32 bytes, and 16 are refused.
    if (value.size() % AesCbc::kBlock != 0 || value.size() < least)
        refuse(std::string("has an encrypted value of a bad size in encryptedKey/@") + name);
    return value;
}

} // namespace

AgileDescriptor parseAgileDescriptor(std::string_view xml)
{
    if (xml.size() > kMaxDescriptorSize)
        refuse("is too large");
    Elements elements(xml);
    std::string name;
    Attributes attributes;
    std::optional<Attributes> keyData;
    std::optional<Attributes> passwordKey;
    // The first match of each kind wins and later ones are ignored. The two elements may come in
    // either order, since nothing is converted until the loop ends.
    while (elements.next(name, attributes)) {
        if (name == "keyData" && !keyData)
            keyData = attributes;
        // The password's key encryptor is the one with a spin count; a certificate's has none.
        else if (name == "encryptedKey" && !passwordKey && attributes.count("spinCount"))
            passwordKey = attributes;
    }
    if (!keyData)
        refuse("lacks keyData");
    if (!passwordKey)
        refuse("lacks a password key encryptor");
    AgileDescriptor d;
    d.data = cipher(*keyData, "keyData");
    d.password = cipher(*passwordKey, "encryptedKey");
    d.spinCount = number(*passwordKey, "encryptedKey", "spinCount");
    // The limit itself is still accepted: 10,000,000 passes and 10,000,001 is refused.
    if (d.spinCount > kMaxSpinCount)
        refuse("asks for a spin count of " + std::to_string(d.spinCount) + ", more than "
               + std::to_string(kMaxSpinCount));
    d.verifierHashInput = encrypted(*passwordKey, "encryptedVerifierHashInput", d.password.salt.size());
    d.verifierHashValue = encrypted(*passwordKey, "encryptedVerifierHashValue", d.password.hash.size());
    // The least size is the data cipher's key size, not the password cipher's, because the plain
    // text of this value is the key for the data.
    d.keyValue = encrypted(*passwordKey, "encryptedKeyValue", d.data.keyBytes);
    return d;
}

} // namespace kova::jet
