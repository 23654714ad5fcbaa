// Which files the engine opens, which version it sees, and the reason it gives for a refusal.

#include "jet_test_support.h"

#include "platform/jet/database.h"

#include <gtest/gtest.h>

#include <functional>

namespace kova::jet::test {
namespace {

// Each file is opened without a password. An error from the constructor is not caught here, so it
// would end the test before the remaining rows, while a failed EXPECT lets the loop go on.
TEST(Header, ReadsTheVersionOfEveryKindOfFile)
{
    const struct {
        const char* file;
        Version version;
    } cases[] = {
        {"jet3/jackcess-testV1997.mdb", Version::Jet3},
        {"jet4/jackcess-testV2000.mdb", Version::Jet4},
        {"ace/jackcess-testV2007.accdb", Version::Ace12},
        {"ace/jackcess-test2V2010.accdb", Version::Ace14},
        {"ace/jackcess-empty2016.accdb", Version::Ace16},
        {"ace/jackcess-extDateTestV2019.accdb", Version::Ace17},
    };
    for (const auto& c : cases) {
        Database db(fixture(c.file));
        EXPECT_EQ(db.version(), c.version) << c.file;
        EXPECT_EQ(db.codePage(), 1252) << c.file;
        EXPECT_FALSE(db.tables().empty()) << c.file;
    }
}

using Edit = std::function<void(std::vector<std::uint8_t>&)>;

// One row of the refusal table: the loop loads the source, applies the edit, writes the result to
// a scratch file and expects opening it to fail with this kind and this text.
struct Refusal {
    const char* name;
    // Must not be null, because the loop reads the first character to tell "" from a fixture name.
    const char* source; // fixture to start from, or "" for an empty image
    Edit edit;
    ErrorKind kind;
    // Looked up as a substring of the message, so an empty string here would match every message.
    const char* says;   // part of the message
};

// Header bytes from 0x18 on are masked; flipping a masked byte flips the stored value.
void flip(std::vector<std::uint8_t>& b, std::size_t offset, std::uint8_t bits) { b.at(offset) ^= bits; }

TEST(Header, RefusesWhatItMustNotReadAndSaysWhy)
{
    // Edits change raw file bytes. With 4096-byte pages, resize(6000) keeps page 0 and the first
    // 1904 bytes of page 1, and 2 * 4096 = 8192 is the first byte of page 2. The
    // "../real/protected" paths step back out of the "real" folder that fixture() adds; those
    // files are used unedited.
    const Refusal cases[] = {
        {"empty file", "", [](auto& b) { b.clear(); }, ErrorKind::NotADatabase, "not an Access database"},
        {"text file", "", [](auto& b) { b.assign(5000, 'x'); }, ErrorKind::NotADatabase, "not an Access database"},
        {"short header", "jet4/jackcess-testV2000.mdb", [](auto& b) { b.resize(1000); }, ErrorKind::NotADatabase,
         "too short"},
        {"other engine text", "jet4/jackcess-testV2000.mdb", [](auto& b) { b[4] = 'X'; }, ErrorKind::NotADatabase,
         "not an Access database"},
        {"money file", "jet4/jackcess-testV2000.mdb",
         [](auto& b) { std::copy_n("MSISAM Database", 15, b.begin() + 4); }, ErrorKind::NotADatabase, "Money"},
        {"unknown version", "jet4/jackcess-testV2000.mdb", [](auto& b) { b[0x14] = 9; }, ErrorKind::UnknownVersion,
         "version byte 9"},
        {"Jet 3 password", "jet3/jackcess-testV1997.mdb", [](auto& b) { flip(b, 0x42, 0x55); }, ErrorKind::Password,
         "needs a password"},
        // Plain pages decoded with a key they were not encoded with: the catalog is not found.
        {"plain Jet 4 pages with a page key", "jet4/jackcess-testV2000.mdb", [](auto& b) { flip(b, 0x3E, 0x01); },
         ErrorKind::Damaged, "catalog"},
        {"ACE page key without an encryption header", "ace/jackcess-testV2007.accdb",
         [](auto& b) { flip(b, 0x3E, 0x01); }, ErrorKind::Encrypted, "cut short"},
        {"truncated after the header", "jet4/jackcess-testV2000.mdb", [](auto& b) { b.resize(6000); },
         ErrorKind::Damaged, "truncated"},
        {"catalog page missing", "jet4/jackcess-testV2000.mdb", [](auto& b) { b[2 * 4096] = 0x01; },
         ErrorKind::Damaged, "catalog"},
        {"Jet 4 password", "../real/protected/mdbreader-password-V2000_with-password.mdb", [](auto&) {},
         ErrorKind::Password, "needs a password"},
        {"ACE password", "../real/protected/mdbreader-password-V2010_with-password.accdb", [](auto&) {},
         ErrorKind::Password, "needs a password"},
    };
    for (const Refusal& c : cases) {
        // A fresh vector for each row keeps one row's edit from reaching the next.
        std::vector<std::uint8_t> bytes = *c.source ? readFile(fixture(c.source)) : std::vector<std::uint8_t>{};
        c.edit(bytes);
        ScratchFile file(bytes);
        try {
            // The refusal has to come from the constructor itself, since no table is read
            // afterwards.
            Database db(file.path());
            // Records the failure without leaving the loop, so the other rows are still checked.
            ADD_FAILURE() << c.name << ": opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(Header, AMissingFileIsAReadError)
{
    // The kind must be Io, which keeps a file that cannot be read apart from one whose content is
    // refused as NotADatabase, and the message must name the file.
    try {
        Database db(fixture("jet4/no-such-file.mdb"));
        ADD_FAILURE() << "opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        EXPECT_NE(std::string(e.what()).find("no-such-file.mdb"), std::string::npos);
    }
}

} // namespace
} // namespace kova::jet::test
