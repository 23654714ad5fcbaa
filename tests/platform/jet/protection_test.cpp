// Protected files: the real ones open with their password and are refused without it or with a
// wrong one; protected copies of unprotected files (every scheme, written by the encoder that the
// benchmark uses) decode to the very pages of the plain file; damaged encryption headers are
// refused with a reason before any page past the header is read.

#include "jet_test_support.h"

#include "platform/jet/database.h"
#include "platform/jet/header.h"
#include "protected_files.h"

#include <gtest/gtest.h>

#include <functional>

namespace kova::jet::test {
namespace {

using makers::Protection;

// Turns an attempt to open a database into one line of text, so that the tests can compare
// success, the kind of refusal and its reason as strings. Fixtures are opened as they are or read
// into memory, protected by makers::protect, sometimes damaged, and written to a ScratchFile for
// the reader to open by path. Good copies are compared with the plain bytes page by page and then
// through a full read. Damaged ones must give the expected error kind at the start of the text and
// the expected reason within it.
std::string openOutcome(const std::filesystem::path& path, const std::string& password)
{
    // Only Error becomes text. An exception of another type leaves the function and fails the
    // test, so damage that ends in, say, std::bad_alloc is not taken for a proper refusal.
    try {
        Database db(path, password);
        return "opened " + std::to_string(db.tables().size()) + " catalog entries";
    } catch (const Error& e) {
        // The cases below look for the kind name and this ": " at the start of the text, so the
        // order and the separator must stay.
        return std::string(kindName(e.kind())) + ": " + e.what();
    }
}

TEST(Protection, RealProtectedFilesOpenWithTheirPasswordOnly)
{
    for (const char* file : {"protected/mdbreader-password-V2000_with-password.mdb",
                             "protected/mdbreader-password-V2003_with-password.mdb",
                             "protected/mdbreader-password-V2010_with-password.accdb"}) {
        SCOPED_TRACE(file);
        // The last two differ from the real password by one capital letter and by one trailing
        // space: passwords are neither case-folded nor trimmed.
        const struct {
            const char* password;
            const char* outcome;
        } cases[] = {
            {"", "the database needs a password: "},
            {"wrong", "wrong password: "},
            {"Password", "wrong password: "},
            {"password ", "wrong password: "},
        };
        // rfind with position 0 can match only at index 0, so a result of 0 means "starts with"; a
        // match further on gives npos.
        for (const auto& c : cases)
            EXPECT_EQ(openOutcome(fixture(file), c.password).rfind(c.outcome, 0), 0u)
                << "'" << c.password << "': " << openOutcome(fixture(file), c.password);
        // A refusal here throws out of the test body, which fails the test.
        Database db(fixture(file), "password");
        EXPECT_GT(readEverything(fixture(file), "password"), 0u);
    }
}

// One way to protect one plain fixture. An empty password stands for encoding alone, which opens
// without a password.
struct Scheme {
    const char* name;
    const char* source;
    Protection protection;
    const char* password;
};

// The protected copy decodes to the plain file's pages, one by one, with the right password.
TEST(Protection, ProtectedCopiesDecodeToThePlainPages)
{
    // The scheme need not be the usual one for the file's format: the last row puts an agile
    // descriptor on an .mdb file. Two passwords hold bytes above 0x7F, so their conversion is
    // tested beyond ASCII.
    const Scheme schemes[] = {
        {"Jet 3 page encoding", "jet3/jackcess-testV1997.mdb", {Protection::JetRc4}, ""},
        {"Jet 3 page encoding and password", "jet3/jackcess-testV1997.mdb", {Protection::JetRc4, 7}, "sesame"},
        {"Jet 4 page encoding", "jet4/jackcess-testV2000.mdb", {Protection::JetRc4, 0xFFFFFFFF}, ""},
        {"Jet 4 page encoding and password", "jet4/jackcess-testV2000.mdb", {Protection::JetRc4}, "p\xC3\xA4ss"},
        {"RC4 CryptoAPI 40-bit", "ace/jackcess-testV2007.accdb", {Protection::CryptoApi, 0x1234, 40}, "password"},
        {"RC4 CryptoAPI 128-bit", "ace/jackcess-testV2007.accdb", {Protection::CryptoApi, 0x1234, 128}, "password"},
        {"agile AES-256 SHA-512", "ace/jackcess-test2V2010.accdb", {Protection::Agile, 0xA338BEA0, 256, "SHA512", 1000},
         "password"},
        {"agile AES-128 SHA-1", "ace/jackcess-testV2007.accdb", {Protection::Agile, 1, 128, "SHA1", 10}, "\xE5\xAF\x86"},
        {"agile AES-192 SHA-256", "ace/jackcess-testV2007.accdb", {Protection::Agile, 1, 192, "SHA256", 0}, "x"},
        {"agile AES-256 SHA-384", "jet4/jackcess-testV2000.mdb", {Protection::Agile, 1, 256, "SHA384", 3}, "x"},
    };
    for (const Scheme& s : schemes) {
        SCOPED_TRACE(s.name);
        const std::vector<std::uint8_t> plain = readFile(fixture(s.source));
        std::vector<std::uint8_t> bytes = makers::protect(plain, s.protection, s.password);
        ScratchFile file(bytes);
        PageFile pages(file.path());
        // PageFile is given only the path; the password comes in here, so this must run before the
        // pages are compared.
        readHeader(pages, s.password);
        // The division drops a partial last page: with 4096-byte pages, 10000 bytes count as 2
        // pages, 8192 bytes. This is an ASSERT because the loop below indexes the plain bytes by
        // page number, and a larger count would read past their end.
        ASSERT_EQ(pages.pageCount() * std::size_t{pages.pageSize()}, plain.size() / pages.pageSize() * pages.pageSize());
        // Differing pages are counted, not reported one by one, so a wrong key gives one failure
        // with a number. Page 0 is left out of the comparison, as the protection itself changes
        // the header there.
        std::uint32_t differing = 0;
        // In order and out of order, so that both the read-ahead runs and single reads decode.
        for (std::uint32_t n = 1; n < pages.pageCount(); ++n) {
            const std::uint32_t p = n % 2 ? n : pages.pageCount() - n;
            Bytes b = pages.page(p).bytes();
            // The three-argument std::equal does not check the length of the plain bytes; the page
            // count asserted above keeps it within them.
            differing += !std::equal(b.data(), b.data() + b.size(), plain.begin() + std::size_t{p} * pages.pageSize());
        }
        EXPECT_EQ(differing, 0u);
        // The same comparison one level up: the contents read through the database must agree too,
        // not just the raw pages.
        EXPECT_EQ(readEverything(file.path(), s.password), readEverything(fixture(s.source), ""));
        // With an empty password the first check would open the file, so copies that are only
        // encoded skip both.
        if (*s.password) {
            EXPECT_EQ(openOutcome(file.path(), "").rfind("the database needs a password", 0), 0u);
            EXPECT_EQ(openOutcome(file.path(), "wrong").rfind("wrong password", 0), 0u);
        }
    }
}

using Edit = std::function<void(std::vector<std::uint8_t>& info)>;

// Replaces the value of attribute `name` of the element `element` in an agile descriptor.
Edit attribute(const std::string& element, const std::string& name, const std::string& value)
{
    // Captured by value: the parameters are references to temporaries of the case table, gone by
    // the time the edit runs.
    return [=](std::vector<std::uint8_t>& info) {
        std::string text(info.begin(), info.end());
        // The space after the name keeps "encryptedKey" from matching "encryptedKeyValue". No "<"
        // is asked for, so a tag with a namespace prefix is found as well.
        const std::size_t tag = text.find(element + " ");
        // A failed ASSERT returns from this lambda only; the caller goes on with the descriptor
        // unedited.
        ASSERT_NE(tag, std::string::npos) << element;
        // The 3 covers the leading space, the equals sign and the opening quote, so that start is
        // the first character of the value.
        const std::size_t start = text.find(" " + name + "=\"", tag) + name.size() + 3;
        const std::size_t end = text.find('"', start);
        // The value must begin before the tag closes; otherwise the attribute found belongs to a
        // later element.
        ASSERT_LT(start, text.find('>', tag)) << element << "/@" << name;
        // The new value may differ in length, as with the salt of 1000 characters, so the
        // descriptor can grow or shrink.
        text.replace(start, end - start, value);
        info.assign(text.begin(), text.end());
    };
}

// Writes the value in little-endian order, low byte first: 200 becomes C8 00 00 00. An offset
// outside the descriptor throws std::out_of_range instead of writing past it.
void put32At(std::vector<std::uint8_t>& info, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        info.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// Every damage to the encryption header is refused with its reason, quickly and without a
// large allocation, and a wrong verifier is a wrong password.
TEST(Protection, DamagedEncryptionHeadersAreRefused)
{
    const std::vector<std::uint8_t> plain = readFile(fixture("ace/jackcess-testV2007.accdb"));
    const std::vector<std::uint8_t> agile = makers::protect(plain, {Protection::Agile, 9, 256, "SHA512", 100}, "pw");
    const std::vector<std::uint8_t> rc4 = makers::protect(plain, {Protection::CryptoApi, 9, 128}, "pw");
    // Well-formed Base64 of 24 characters, 6 * 3 - 2 = 16 bytes, so a refusal is due to the size
    // and not to the encoding. The 64-byte value below has the right size for a SHA-512 hash and
    // gets as far as the password check.
    const std::string valid64 = "AAECAwQFBgcICQoLDA0ODw==";
    const std::string long64 = std::string(86, 'A') + "=="; // 64 bytes
    const struct {
        const char* name;
        // A reference, so the two protected files must outlive the table; the loop edits a copy.
        const std::vector<std::uint8_t>& file;
        Edit edit;
        ErrorKind kind;
        const char* says;
    } cases[] = {
        {"cut to 6 bytes", agile, [](auto& i) { i.resize(6); }, ErrorKind::Encrypted, "cut short"},
        {"empty", agile, [](auto& i) { i.clear(); }, ErrorKind::Encrypted, "cut short"},
        {"XML cut inside a tag", agile, [](auto& i) { i.resize(200); }, ErrorKind::Encrypted, "ends inside"},
        {"XML cut after keyData", agile, [](auto& i) { i.resize(std::string(i.begin(), i.end()).find("<keyEncryptors")); },
         ErrorKind::Encrypted, "lacks a password key encryptor"},
        {"no XML", agile, [](auto& i) { i.resize(8); }, ErrorKind::Encrypted, "lacks keyData"},
        {"spin count past the bound", agile, attribute("encryptedKey", "spinCount", "10000001"), ErrorKind::Encrypted,
         "spin count of 10000001"},
        {"spin count past 32 bits", agile, attribute("encryptedKey", "spinCount", "99999999999"), ErrorKind::Encrypted,
         "bad number"},
        {"negative spin count", agile, attribute("encryptedKey", "spinCount", "-1"), ErrorKind::Encrypted, "bad number"},
        {"key bits", agile, attribute("keyData", "keyBits", "100"), ErrorKind::Encrypted, "key size"},
        {"huge key bits", agile, attribute("encryptedKey", "keyBits", "4294967295"), ErrorKind::Encrypted, "key size"},
        {"block size", agile, attribute("keyData", "blockSize", "4096"), ErrorKind::Encrypted, "block size"},
        {"salt size apart from the salt", agile, attribute("keyData", "saltSize", "17"), ErrorKind::Encrypted, "salt"},
        {"huge salt size", agile, attribute("encryptedKey", "saltSize", "100000"), ErrorKind::Encrypted, "salt size"},
        {"zero salt size", agile, attribute("keyData", "saltSize", "0"), ErrorKind::Encrypted, "salt size"},
        {"salt not Base64", agile, attribute("keyData", "saltValue", "!!!!"), ErrorKind::Encrypted, "bad value"},
        {"oversized salt", agile, attribute("keyData", "saltValue", std::string(1000, 'A')), ErrorKind::Encrypted,
         "oversized"},
        {"hash", agile, attribute("keyData", "hashAlgorithm", "MD5"), ErrorKind::Encrypted, "unsupported hash"},
        {"hash size", agile, attribute("encryptedKey", "hashSize", "20"), ErrorKind::Encrypted, "hash size"},
        {"cipher", agile, attribute("keyData", "cipherAlgorithm", "DES"), ErrorKind::Encrypted, "other than AES"},
        {"chaining", agile, attribute("encryptedKey", "cipherChaining", "ChainingModeCFB"), ErrorKind::Encrypted,
         "other than CBC"},
        {"short verifier hash", agile, attribute("encryptedKey", "encryptedVerifierHashValue", valid64),
         ErrorKind::Encrypted, "bad size"},
        {"short key value", agile, attribute("encryptedKey", "encryptedKeyValue", valid64), ErrorKind::Encrypted,
         "bad size"},
        {"wrong verifier", agile, attribute("encryptedKey", "encryptedVerifierHashValue", long64),
         ErrorKind::WrongPassword, "wrong password"},
        {"RC4: header past the end", rc4, [](auto& i) { put32At(i, 8, 0xFFFFFFFF); }, ErrorKind::Encrypted, "cut short"},
        {"RC4: header too small", rc4, [](auto& i) { put32At(i, 8, 4); }, ErrorKind::Encrypted, "cut short"},
        {"RC4: no verifier", rc4, [](auto& i) { i.resize(i.size() - 30); }, ErrorKind::Encrypted, "cut short"},
        {"RC4: key size", rc4, [](auto& i) { put32At(i, 12 + 16, 200); }, ErrorKind::Encrypted, "key size"},
        {"RC4: cipher", rc4, [](auto& i) { put32At(i, 12 + 8, 0x660E); }, ErrorKind::Encrypted, "not RC4"},
        {"RC4: salt size", rc4, [](auto& i) { put32At(i, i.size() - 60, 17); }, ErrorKind::Encrypted, "salt"},
        {"RC4: wrong verifier", rc4, [](auto& i) { i.at(i.size() - 1) ^= 1; }, ErrorKind::WrongPassword,
         "wrong password"},
        {"standard AES", rc4, [](auto& i) { i.at(4) |= 0x20; }, ErrorKind::Encrypted, "standard (AES)"},
        {"extensible version", rc4, [](auto& i) { i.at(2) = 3; }, ErrorKind::Encrypted, "version 4.3"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = c.file;
        // The edits see only the descriptor, so their offsets count from its start, not from the
        // file's.
        std::vector<std::uint8_t> info = makers::encryptionInfo(bytes);
        c.edit(info);
        makers::setEncryptionInfo(bytes, info);
        ScratchFile file(bytes);
        // The password is the right one, so a refusal can come only from the edit, even where it
        // reads "wrong password".
        const std::string outcome = openOutcome(file.path(), "pw");
        EXPECT_EQ(outcome.rfind(kindName(c.kind), 0), 0u) << c.name << ": " << outcome;
        EXPECT_NE(outcome.find(c.says), std::string::npos) << c.name << ": " << outcome;
    }
    // A length past page 0.
    std::vector<std::uint8_t> bytes = agile;
    // Both bytes of the stored length become 0xFF, which makes 65535, far more than a 4096-byte
    // page can hold. The descriptor itself stays whole.
    bytes[0x299] = bytes[0x29A] = 0xFF;
    ScratchFile file(bytes);
    EXPECT_EQ(openOutcome(file.path(), "pw").rfind("database is encrypted", 0), 0u) << openOutcome(file.path(), "pw");
}

} // namespace
} // namespace kova::jet::test
