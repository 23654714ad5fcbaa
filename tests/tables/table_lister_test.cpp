// The table lister through the real main window: which database it lists, its entries and
// messages, the usage counter file and the status label, and the pointer afterwards.

#include "app/form1.h"
#include "platform/gui/mouse_pointer.h"
#include "support/recorders.h"
#include "support/fixtures.h"
#include "support/scratch_drive.h"
#include "tables/table_lister.h"

#include "platform/gui/password_dialog.h"
#include "viewer/form2.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kova::tables {
namespace {

using test::items;

// Both the jet4 and the jet3 copy of the test database give this list. The numbers are records per
// table, while the usage total counts tables, so a listing of this database adds 4 to it, not 2.
const QStringList kTestV2000 = {
    "              2:   Table1",
    "              0:   Table2",
    "              0:   Table3",
    "              0:   Table4",
};

// A test puts files on the scratch drive, makes a window, sets its path box if need be and calls
// KOVA_TABLES. It then compares the list, the recorded messages, the labels and the counter file.
// The path comes from the command line first, then the path box, then the counter file, then the
// default.
class TableLister : public ::testing::Test {
protected:
    // A main window started with `commandLine`; the listing runs when the test asks for it.
    app::Form1& window(const QString& commandLine = QString())
    {
        // The new window is built before the assignment destroys the old one, so a reference from
        // an earlier call must not be used after this. The drive and the recorders stay, which
        // lets a second call act as the next start of the program.
        form_ = std::make_unique<app::Form1>(commandLine, messages, dialog);
        // The prompt is set before any listing can run, so a protected database asks the recorder.
        form_->passwordPrompt = &passwords;
        return *form_;
    }
    // The 200 path bytes that follow the two-byte total, with their padding blanks. A file too
    // short for a whole record gives an empty string.
    std::string stored() const
    {
        const auto bytes = drive.read("KOVA.Cnt");
        return bytes.size() < 202 ? std::string() : std::string(bytes.begin() + 2, bytes.begin() + 202);
    }
    // The total is stored low byte first and signed: bytes 08 00 give 8. The result -1 stands for
    // a file without a total, though bytes FF FF would give it too.
    int storedTotal() const
    {
        const auto bytes = drive.read("KOVA.Cnt");
        return bytes.size() < 2 ? -1 : static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
    }
    // The path may have at most 200 bytes, since the unsigned subtraction would wrap for a longer
    // one. "C:\db\test.mdb" has 14 and gets 186 blanks.
    static std::string padded(const std::string& path) { return path + std::string(200 - path.size(), ' '); }

    // The root of this drive stands for C:\, so db/test.mdb is listed as C:\db\test.mdb.
    test::ScratchDrive drive;
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    test::PasswordRecorder passwords; // cancels unless given answers
    // Declared last and so destroyed first, while the password recorder it points to still exists.
    std::unique_ptr<app::Form1> form_;
};

TEST_F(TableLister, ACommandLineNamesTheDatabaseAtEveryListing)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "db/test.mdb");
    app::Form1& form = window("C:\\db\\test.mdb");
    // No file is at this path. If the box won over the command line, the listing would fail with a
    // message.
    form.Text2->setText("C:\\somewhere\\else.mdb");
    form.KOVA_TABLES();
    EXPECT_EQ(form.Text2->text(), "C:\\db\\test.mdb");
    EXPECT_EQ(items(form.List2), kTestV2000);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
    // The test does not show the window, so isVisible would be false here. isVisibleTo tells
    // whether the label would appear along with the window.
    EXPECT_TRUE(form.Label7->isVisibleTo(&form));
    EXPECT_EQ(form.Label4->text(), "# of tables listed to date: 4");
    EXPECT_EQ(stored(), padded("C:\\db\\test.mdb"));

    form.KOVA_TABLES(); // the list is rebuilt, the total grows
    EXPECT_EQ(items(form.List2), kTestV2000);
    EXPECT_EQ(form.Label4->text(), "# of tables listed to date: 8");
    EXPECT_EQ(storedTotal(), 8);
    EXPECT_FALSE(gui::hourglassShown());
}

TEST_F(TableLister, WithoutACommandLineTheStoredPathIsListedWithItsBlanks)
{
    drive.copy("jet3/jackcess-testV1997.mdb", "old.mdb");
    // Two bytes of total and 200 of path. The total has to be set explicitly, because two blanks
    // left in its place would read as 0x2020, which is 8224.
    std::vector<std::uint8_t> counter(202, ' ');
    counter[0] = 5;
    counter[1] = 0;
    // The file was copied as old.mdb, so the listing also depends on names being matched without
    // regard to case.
    const std::string path = "C:\\OLD.MDB";
    std::copy(path.begin(), path.end(), counter.begin() + 2);
    drive.write("KOVA.Cnt", counter);

    app::Form1& form = window();
    form.KOVA_TABLES();
    // The ten characters of the path keep their 190 blanks in the box, and the database opens all
    // the same.
    EXPECT_EQ(form.Text2->text().toStdString(), padded(path));
    EXPECT_EQ(items(form.List2), kTestV2000);
    // The stored 5 plus the 4 tables listed now.
    EXPECT_EQ(form.Label4->text(), "# of tables listed to date: 9");
}

TEST_F(TableLister, WithNeitherTheDefaultPathIsTriedAndAFailureIsToldOnce)
{
    app::Form1& form = window();
    form.KOVA_TABLES();
    EXPECT_EQ(form.Text2->text(), "C:\\DATA\\Pellun\\Current.MDB");
    EXPECT_EQ(test::firstLines(messages.texts), QStringList{"Error- DB not found"});
    EXPECT_EQ(form.List2->count(), 0);
    // A failed listing still writes the counter file: the path that was tried, with nothing added
    // to the total.
    EXPECT_EQ(stored(), padded("C:\\DATA\\Pellun\\Current.MDB"));
    EXPECT_EQ(storedTotal(), 0);
    EXPECT_EQ(form.Label4->text(), "# of tables listed to date: 0");
    EXPECT_FALSE(gui::hourglassShown());

    // Once the database is there, the next listing finds it at the same path.
    drive.copy("jet4/jackcess-testV2000.mdb", "DATA/Pellun/Current.MDB");
    // The recorder keeps its texts between listings, so the first failure has to be cleared before
    // the check for no messages.
    messages.texts.clear();
    form.KOVA_TABLES();
    EXPECT_EQ(items(form.List2), kTestV2000);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(TableLister, ABadPathIsStoredAndReportedAgainAtTheNextStart)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "good.mdb");
    app::Form1& first = window("C:\\good.mdb");
    first.KOVA_TABLES();
    const auto db = first.CurDb;

    first.Text2->setText("C:\\missing.mdb");
    // This destroys the first window. What the second one knows of the first listing comes from
    // the counter file, which holds C:\good.mdb and a total of 4.
    app::Form1& second = window();
    // The path in the box wins over the stored one, so the good database is not listed again.
    second.Text2->setText("C:\\missing.mdb");
    second.KOVA_TABLES();
    EXPECT_EQ(test::firstLines(messages.texts), QStringList{"Error- DB not found"});
    EXPECT_EQ(stored(), padded("C:\\missing.mdb"));
    EXPECT_EQ(storedTotal(), 4);

    messages.texts.clear();
    app::Form1& third = window();
    third.KOVA_TABLES();
    // This window's box was not filled by the test, so the path comes from the counter file with
    // its padding and is trimmed for the comparison.
    EXPECT_EQ(third.Text2->text().trimmed(), "C:\\missing.mdb");
    EXPECT_EQ(test::firstLines(messages.texts), QStringList{"Error- DB not found"});
}

TEST_F(TableLister, AFailedOpenKeepsThePreviousDatabase)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "good.mdb");
    app::Form1& form = window();
    form.Text2->setText("C:\\good.mdb");
    form.KOVA_TABLES();
    const auto good = form.CurDb;
    ASSERT_TRUE(good);
    form.Text2->setText("C:\\not-a-database.mdb");
    // The file exists but is no database, so the open fails on its content and not on a missing
    // file.
    drive.write("not-a-database.mdb", std::vector<std::uint8_t>(5000, 'x'));
    form.KOVA_TABLES();
    // After the failure the window still holds the good database although its list is empty, so an
    // empty list does not mean that CurDb is null.
    EXPECT_EQ(form.CurDb, good);
    EXPECT_EQ(form.List2->count(), 0);
    EXPECT_EQ(test::firstLines(messages.texts), QStringList{"Error- DB not found"});
}

// Each case must give exactly one message: the fixed first line, the path, the reason and, for the
// mapped drive, the place on disk.
TEST_F(TableLister, ADatabaseThatDoesNotOpenIsToldWithThePathAndTheReason)
{
    const std::filesystem::path good = test::fixture("jet4/jackcess-testV2000.mdb");
    std::ifstream in(good, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + size); };
    std::vector<std::uint8_t> unknownVersion = cut(bytes.size());
    // The copy keeps its full length and differs in this one byte, so the reason given can only
    // come from it.
    unknownVersion[0x14] = 0x09;
    std::string text;
    // Each round adds 35 bytes, so the loop stops after 143 rounds at 5005 bytes.
    while (text.size() < 5000)
        text += "This is a letter, not a database.\r\n";

    drive.copy("protected/mdbreader-password-V2000_with-password.mdb", "password.mdb");
    drive.copy("protected/mdbreader-password-V2010_with-password.accdb", "encrypted.accdb");
    drive.write("letter.mdb", std::vector<std::uint8_t>(text.begin(), text.end()));
    drive.write("cut-early.mdb", cut(6000));
    // Jet 4 pages have 4096 bytes. The cut at 6000 falls in page 1, before the catalog. The cut at
    // 20000 falls in page 4, so the catalog is found, but page 6, which starts at byte 24576, lies
    // outside the file.
    drive.write("cut-later.mdb", cut(20000));
    drive.write("future.mdb", unknownVersion);
    std::filesystem::create_directory(drive.root() / "folder.mdb");

    const struct {
        QString path;  // as the path box holds it
        QString given; // the second line: the path without the blanks at its end
        const char* reason;
    } cases[] = {
        {"C:\\nowhere\\missing.mdb", "C:\\nowhere\\missing.mdb", "Could not find file 'C:\\nowhere\\missing.mdb'."},
        {"C:\\nowhere\\padded.mdb   ", "C:\\nowhere\\padded.mdb", "Could not find file 'C:\\nowhere\\padded.mdb'."},
        {"Q:\\unmapped.mdb", "Q:\\unmapped.mdb", "drive Q: is not mapped"},
        {"C:\\folder.mdb", "C:\\folder.mdb", "is a folder, not a database file"},
        {"C:\\letter.mdb", "C:\\letter.mdb", "'C:\\letter.mdb' is not an Access database."},
        {"C:\\future.mdb", "C:\\future.mdb", "was written by a database version this program does not know"},
        // The password dialog is cancelled.
        {"C:\\password.mdb", "C:\\password.mdb", "'C:\\password.mdb': the database needs a password."},
        {"C:\\encrypted.accdb", "C:\\encrypted.accdb", "'C:\\encrypted.accdb': the database needs a password."},
        {"C:\\cut-early.mdb", "C:\\cut-early.mdb", "The database 'C:\\cut-early.mdb' is truncated: it ends at byte 6000, before its catalog"},
        {"C:\\cut-later.mdb", "C:\\cut-later.mdb", "The database is damaged: a usage map points outside the file (page 6)."},
    };
    for (const auto& c : cases) {
        messages.texts.clear();
        app::Form1& form = window();
        form.Text2->setText(c.path);
        form.KOVA_TABLES();
        // An assertion and not an expectation, because the next line reads the first message.
        ASSERT_EQ(messages.texts.size(), 1) << c.path.toStdString();
        const QStringList lines = messages.texts[0].split('\n');
        // A path on the mapped drive C: ends with the file it maps to, and names it nowhere else.
        const bool mapped = c.given.startsWith("C:");
        ASSERT_EQ(lines.size(), mapped ? 4 : 3) << messages.texts[0].toStdString();
        EXPECT_EQ(lines[0], "Error- DB not found");
        EXPECT_EQ(lines[1], c.given);
        EXPECT_TRUE(lines[2].contains(c.reason)) << lines[2].toStdString();
        // Dropping the three characters "C:\" and turning the backslashes makes
        // "C:\nowhere\missing.mdb" into nowhere/missing.mdb below the drive's root. The result is
        // used for mapped paths only.
        const QString onDisk = QString::fromStdString((drive.root() / QString(c.given.mid(3)).replace('\\', '/').toStdString()).string());
        if (mapped) {
            EXPECT_EQ(lines[3], "(on disk: " + onDisk + ")");
        }
        EXPECT_FALSE(lines.mid(0, 3).join('\n').contains(QString::fromStdString(drive.root().string())))
            << messages.texts[0].toStdString();
        EXPECT_EQ(form.List2->count(), 0) << c.path.toStdString();
        EXPECT_EQ(form.Text2->text(), c.path); // the path box keeps the text as it was
    }
}

// A protected database asks for its password once in a run, and again after a wrong one; the
// record viewer then opens it without asking, and no file holds the password.
TEST_F(TableLister, AProtectedDatabaseAsksForItsPasswordOnceARun)
{
    drive.copy("protected/mdbreader-password-V2010_with-password.accdb", "secret.accdb");
    app::Form1& form = window();
    // Answers are taken in order: the first is refused with a message, the second opens the file.
    // None is left after that, so a further question would be cancelled and also show in the count
    // of questions.
    passwords.answers = {"passw0rd", "password"};
    form.Text2->setText("C:\\secret.accdb");
    form.KOVA_TABLES();
    EXPECT_EQ(passwords.asked, QStringList({"secret.accdb", "secret.accdb"}));
    EXPECT_EQ(messages.texts, QStringList({"Wrong password for \"secret.accdb\"."}));
    EXPECT_EQ(items(form.List2), QStringList({"              3:   Table1"}));

    form.KOVA_TABLES();
    form.List2->setCurrentRow(0);
    form.Text4->setText("Table1");
    // Table1 has three records, so record 2 exists. The viewer has to read it with the password
    // already given.
    form.Show_Record(2);
    ASSERT_NE(form.form2(), nullptr);
    EXPECT_EQ(form.form2()->Text2->text(), "2");
    EXPECT_FALSE(form.form2()->fieldText().isEmpty());
    EXPECT_EQ(passwords.asked.size(), 2) << "asked again";
    EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join('|').toStdString();

    ASSERT_FALSE(drive.read("KOVA.Cnt").empty()); // the usage counter file, among the files looked at
    for (const auto& file : std::filesystem::recursive_directory_iterator(drive.root())) {
        if (!file.is_regular_file() || file.path().filename() == "secret.accdb")
            continue;
        // The drive reads by paths relative to its root, while the iterator gives full ones.
        const auto bytes = drive.read(std::filesystem::relative(file.path(), drive.root()).string());
        const std::string text(bytes.begin(), bytes.end());
        // These letters begin both answers, so a stored copy of the wrong one is found as well.
        EXPECT_EQ(text.find("passw"), std::string::npos) << file.path();
        // The same search for text stored as UTF-16, with a zero after each letter. The length 8
        // is given because the string would otherwise end at the first zero.
        EXPECT_EQ(text.find(std::string("p\0a\0s\0s\0", 8)), std::string::npos) << file.path();
    }
}

// With no answers the first question is cancelled and the reason is that a password is needed.
// With two refused answers the third question is cancelled and the reason is a wrong password. An
// empty answer counts as a wrong password, not as a cancel.
TEST_F(TableLister, CancellingThePasswordDialogEndsInDbNotFound)
{
    drive.copy("protected/mdbreader-password-V2003_with-password.mdb", "pw.mdb");
    const struct {
        QStringList answers;
        QStringList messages;
    } cases[] = {
        {{}, {"Error- DB not found\nC:\\pw.mdb\n'C:\\pw.mdb': the database needs a password.\n(on disk: %1)"}},
        {{"", "Password"},
         {"Wrong password for \"pw.mdb\".", "Wrong password for \"pw.mdb\".",
          "Error- DB not found\nC:\\pw.mdb\n'C:\\pw.mdb': wrong password.\n(on disk: %1)"}},
    };
    for (const auto& c : cases) {
        messages.texts.clear();
        app::Form1& form = window();
        passwords.answers = c.answers;
        passwords.asked.clear();
        form.Text2->setText("C:\\pw.mdb");
        form.KOVA_TABLES();
        QStringList expected;
        // The scratch folder is known only at run time, so its path replaces %1 in a copy of the
        // expected text.
        for (const QString& m : c.messages)
            expected << QString(m).replace("%1", QString::fromStdString((drive.root() / "pw.mdb").string()));
        EXPECT_EQ(messages.texts, expected);
        // One question for each answer and one more that is cancelled: 1 in the first case, 3 in
        // the second.
        EXPECT_EQ(passwords.asked.size(), c.answers.size() + 1);
        EXPECT_EQ(form.List2->count(), 0);
    }
}

TEST(PasswordDialog, HidesWhatIsTypedAndNamesTheFileAsPlainText)
{
    // Markup and the shortcut mark "&" are shown as they are: no label naming the file has a buddy.
    for (const QString name : {"<b>x</b>.mdb", "Sales & R&D.accdb"}) {
        const auto dialog = gui::newPasswordDialog(nullptr, name);
        // The children are looked up by object name, so renaming "password" or "prompt" in the
        // dialog breaks this test.
        auto* box = dialog->findChild<QLineEdit*>("password");
        auto* prompt = dialog->findChild<QLabel*>("prompt");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        // With Qt's automatic format "<b>x</b>.mdb" would be taken as markup and shown as a bold
        // x.
        EXPECT_EQ(prompt->textFormat(), Qt::PlainText);
        EXPECT_EQ(prompt->text(), "The database \"" + name + "\" is protected.");
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            EXPECT_TRUE(label->buddy() == nullptr || !label->text().contains(name)) << label->text().toStdString();
    }
    const auto dialog = gui::newPasswordDialog(nullptr, "x.mdb");
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // The whole set is compared, so an additional standard button fails too.
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST_F(TableLister, OnlyTablesWithoutSystemBitsAreListed)
{
    const struct {
        const char* file;
        QStringList entries;
    } cases[] = {
        // Temporary tables (flags 0x1001) are listed; MSysCompactError (flags 0) is a system table.
        {"ace/mdbreader-V2016-withdeletedcol.accdb",
         {"              1:   Table1", "              2:   ~TMPCLP236321", "              2:   ~TMPCLP517911"}},
        // A table hidden in Access (flags 0x8) is listed; so is an ODBC link, whose records
        // cannot be read here, so its count is unknown.
        {"ace/jackcess-odbcLinkerTestV2007.accdb", {"              1:   Lokal", "              ?:   Ordrar"}},
        // A link to a file that is not there is listed with an unknown count.
        {"ace/jackcess-linkerTestV2007.accdb", {"              1:   Table1", "              ?:   Table2"}},
    };
    // The cases share one drive, and the counter file holds the path of the case before. The
    // command line decides which database is listed.
    for (const auto& c : cases) {
        const auto path = drive.copy(c.file, "db.accdb");
        app::Form1& form = window(QString::fromStdString(path.string()));
        form.KOVA_TABLES();
        EXPECT_EQ(items(form.List2), c.entries) << c.file;
        EXPECT_TRUE(messages.texts.isEmpty()) << c.file << ": " << messages.texts.join('|').toStdString();
        // The total runs on from case to case, so the label is compared with the file and not with
        // a fixed number.
        EXPECT_EQ(form.Label4->text().section(':', 1).toInt(), storedTotal()) << c.file;
    }
}

TEST_F(TableLister, ACounterFileThatCannotBeReadIsToldAndTheListingGoesOn)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "DATA/Pellun/Current.MDB");
    // A folder in the file's place makes both reading and writing fail, even for a user whom file
    // permissions would not stop.
    std::filesystem::create_directory(drive.root() / "KOVA.Cnt");
    app::Form1& form = window();
    form.KOVA_TABLES();
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts[0].contains("C:\\KOVA.Cnt") && messages.texts[0].contains("cannot be read"))
        << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.texts[1].contains("C:\\KOVA.Cnt") && messages.texts[1].contains("cannot be written"))
        << messages.texts[1].toStdString();
    EXPECT_EQ(items(form.List2), kTestV2000); // the stored path counts as empty: the default is listed
    // The total counts from 0 when the file cannot be read, and the label shows the new total even
    // though it could not be written.
    EXPECT_EQ(form.Label4->text(), "# of tables listed to date: 4");
    EXPECT_FALSE(gui::hourglassShown());
}

TEST_F(TableLister, TheHourglassShowsWhileTheListingRuns)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
    bool hourglassDuringMessage = false;
    // The pointer is back to normal once KOVA_TABLES returns, so its state is taken while the
    // error message is being shown. The flag starts as false, so a listing without a message fails
    // the test.
    messages.onShow = [&](const QString&) { hourglassDuringMessage = gui::hourglassShown(); };
    app::Form1& form = window("C:\\nothing-here.mdb");
    form.KOVA_TABLES();
    EXPECT_TRUE(hourglassDuringMessage);
    EXPECT_FALSE(gui::hourglassShown());
}

} // namespace
} // namespace kova::tables
