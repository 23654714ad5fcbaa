// The finder through the real windows and the real command interpreter: "Find MDBs", "View List
// of MS Access DataBases" and taking a found path.

#include "app/form1.h"
#include "platform/gui/message_box.h"
#include "support/built_program.h"
#include "support/recorders.h"
#include "support/scratch_drive.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <utility>

namespace kova::finder {
namespace {

using kova::test::builtProgram;
using test::items;

// Drives the finder from the click that starts a search to the picked path, with a real
// interpreter on a scratch drive and recorders that take the messages. A click on Command5 writes
// the batch and starts the interpreter, which leaves a listing file; a click on Command2 in the
// secondary window reads that file into List1, and a click on an entry there gives its path to the
// main window. findMdbs() has to come before listingWritten(), because the wait compares with the
// listing noted before the click.
class FinderWindow : public ::testing::Test {
protected:
    FinderWindow()
    {
        form = std::make_unique<app::Form1>(QString(), messages, dialog);
        form->interpreter = QString::fromUtf8(builtProgram("kova-cmd"));
    }
    ~FinderWindow() override
    {
        // This body runs before any member is destroyed, so the secondary window goes while the
        // form still exists; the short wait then lets the event loop carry out deferred deletes.
        form->unloadForm2();
        QTest::qWait(1);
    }
    // Clicks "Find MDBs", noting the listing that was there before.
    void findMdbs()
    {
        // Noted before the click: a fast interpreter could otherwise replace the file first, and
        // listingWritten() would take the new listing for the old one and wait in vain.
        listingBefore_ = listing();
        form->Command5->click();
    }
    // Waits until the interpreter has written the listing of the search: it takes its name only
    // once whole, a new file in place of the one before.
    bool listingWritten()
    {
        return QTest::qWaitFor(
            [&] {
                const std::optional<std::pair<dev_t, ino_t>> now = listing();
                return now && now != listingBefore_;
            },
            60000);
    }
    // Usable only while the secondary window is loaded; after a pick form2() is null.
    viewer::Form2& secondary() { return *form->form2(); }

    // The drive and the recorders are declared before the form, so they are destroyed after it.
    test::ScratchDrive drive;
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    std::unique_ptr<app::Form1> form;

private:
    // The listing file as the system knows it, if there is one.
    std::optional<std::pair<dev_t, ino_t>> listing() const
    {
        struct stat status {};
        if (::stat((drive.root() / "KOVA_DIR.DIR").c_str(), &status) != 0)
            return std::nullopt;
        // Device and inode tell one file from another whatever their content, so a second search
        // that finds the same paths is still noticed.
        return std::pair(status.st_dev, status.st_ino);
    }

    // Empty if there was no listing before the search; the first file to appear then ends the
    // wait.
    std::optional<std::pair<dev_t, ino_t>> listingBefore_;
};

TEST_F(FinderWindow, FindListAndTakeAPath)
{
    const auto nested = drive.copy("jet4/jackcess-testV2000.mdb", "Data/Sub Folder/test.mdb");
    // The upper-case extension shows that the search for *.mdb ignores case.
    drive.copy("jet3/jackcess-testV1997.mdb", "OLD.MDB");
    drive.write("notes.txt", {'x'});

    findMdbs();
    ASSERT_NE(form->form2(), nullptr);
    EXPECT_TRUE(secondary().List1->isVisible());
    EXPECT_TRUE(secondary().Command2->isVisible());
    EXPECT_EQ(secondary().List1->count(), 0);
    const auto batch = drive.read("KOVA_DIR.BAT");
    // The test types nothing into Text1, so this is the pattern the form starts with.
    EXPECT_NE(std::string(batch.begin(), batch.end()).find("DIR C:\\*.mdb /S/V/O-D >C:\\KOVA_DIR.DIR\r\n"),
              std::string::npos);
    ASSERT_TRUE(listingWritten());

    secondary().Command2->click();
    QStringList found = items(secondary().List1);
    // Sorted so that the test does not depend on the order in which the folders are listed.
    found.sort();
    EXPECT_EQ(found, (QStringList{"C:\\Data\\Sub Folder\\test.mdb", "C:\\OLD.MDB"}));
    secondary().Command2->click(); // read twice, listed twice
    EXPECT_EQ(secondary().List1->count(), 4);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();

    const auto target = secondary().List1->findItems("C:\\Data\\Sub Folder\\test.mdb", Qt::MatchExactly);
    ASSERT_FALSE(target.isEmpty());
    // Item views get their mouse events through the viewport, so the click goes there, at the
    // centre of the first of the two equal entries.
    QTest::mouseClick(secondary().List1->viewport(), Qt::LeftButton, {},
                      secondary().List1->visualItemRect(target[0]).center());
    EXPECT_EQ(form->Text2->text(), "C:\\Data\\Sub Folder\\test.mdb");
    EXPECT_EQ(form->List2->count(), 4);
    EXPECT_EQ(form->form2(), nullptr);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
}

TEST_F(FinderWindow, ASecondSearchClearsTheFoundListAndAViewerTurnsIntoListMode)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
    form->Text2->setText("C:\\a.mdb");
    // Show_Record() needs the database in Text2 listed and a row of List2 current, hence this
    // order.
    form->KOVA_TABLES();
    form->List2->setCurrentRow(0);
    form->Show_Record(1);
    ASSERT_NE(form->form2(), nullptr);
    EXPECT_FALSE(secondary().List1->isVisible());

    findMdbs();
    EXPECT_TRUE(secondary().List1->isVisible());
    ASSERT_TRUE(listingWritten());
    secondary().Command2->click();
    EXPECT_EQ(secondary().List1->count(), 1);
    findMdbs();
    // Checked before the new listing is awaited: the click itself empties the list, not the later
    // reading.
    EXPECT_EQ(secondary().List1->count(), 0);
    ASSERT_TRUE(listingWritten());

    // A record shown in list mode goes under the found list, which stays.
    form->Show_Record(2);
    EXPECT_TRUE(secondary().List1->isVisible());
    EXPECT_TRUE(secondary().Command2->isVisible());
    EXPECT_TRUE(secondary().fieldText().startsWith("A                   a\r\n"));
}

TEST_F(FinderWindow, APickThatDoesNotOpenIsToldWhileTheListIsStillShown)
{
    findMdbs();
    ASSERT_TRUE(listingWritten());
    // The listing is never read here, so List1 holds just this path, and item(0) below is the
    // missing database.
    secondary().List1->addItem("C:\\gone.mdb");
    bool listShownAtMessage = false;
    messages.onShow = [&](const QString&) {
        // Taken at the moment of the message, since the window is gone once the click returns.
        // form2() is tested first because secondary() dereferences it.
        listShownAtMessage = form->form2() && secondary().isVisible() && secondary().List1->isVisible();
    };
    QTest::mouseClick(secondary().List1->viewport(), Qt::LeftButton, {},
                      secondary().List1->visualItemRect(secondary().List1->item(0)).center());
    EXPECT_EQ(test::firstLines(messages.texts), QStringList{"Error- DB not found"});
    EXPECT_TRUE(listShownAtMessage);
    EXPECT_EQ(form->form2(), nullptr);
}

// A paste into the pattern box loses its control characters, so that it cannot add lines to the
// batch; a pattern that holds one all the same is refused before anything is written or started.
TEST_F(FinderWindow, ThePatternBoxAndTheBatchTakeNoControlCharacters)
{
    QApplication::clipboard()->setText("C:\\*.mdb\r\nDIR C:\\Downloads\\* /S >C:\\.bashrc\r\n\t\x1b[2J");
    form->Text1->selectAll();
    form->Text1->paste();
    // CR, LF, tab and escape are dropped, while the printable "[2J" after the escape stays.
    EXPECT_EQ(form->Text1->text(), "C:\\*.mdbDIR C:\\Downloads\\* /S >C:\\.bashrc[2J");
    form->Text1->setText("C:\\a\nb\u0085*.mdb");
    EXPECT_EQ(form->Text1->text(), "C:\\ab*.mdb");

    class StartRecorder : public gui::ProgramStarter {
    public:
        // Starts nothing and only counts, so a count of 0 shows that the refusal came before the
        // interpreter.
        void start(const QString&, const QStringList&) override { ++started; }
        int started = 0;
    } starter;
    form->starter = &starter;
    form->Text1->setValidator(nullptr); // a pattern that got past the box
    form->Text1->setText("C:\\*.mdb\r\nDIR C:\\Downloads\\* /S >C:\\.bashrc");
    form->Command5->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("The search for databases cannot be started: The file pattern holds a "
                                             "control character"))
        << messages.texts[0].toStdString();
    EXPECT_FALSE(std::filesystem::exists(drive.root() / "KOVA_DIR.BAT"));
    EXPECT_EQ(starter.started, 0);
    EXPECT_EQ(form->form2(), nullptr);
}

TEST_F(FinderWindow, FoundPathsThatLookLikeMarkupStayPlainText)
{
    // Written by hand, as a file name on this drive cannot hold a slash. The heading gives the
    // folder and the line after it, past 80 blanks, the file name; a backslash joins them into the
    // path expected below.
    const std::string header = "Directory of C:\\<a href=\"x\">y</a>";
    const std::string file = std::string(80, ' ') + "<img src=\"/dev/zero\">.mdb";
    const std::string listing = header + "\r\n" + file + "\r\n";
    drive.write("KOVA_DIR.DIR", std::vector<std::uint8_t>(listing.begin(), listing.end()));
    form->loadForm2();
    // No search ran, so the test itself shows the list and the button, which a search would do.
    secondary().List1->setVisible(true);
    secondary().Command2->setVisible(true);
    secondary().Command2->click();
    const QString path = "C:\\<a href=\"x\">y</a>\\<img src=\"/dev/zero\">.mdb";
    ASSERT_EQ(items(secondary().List1), QStringList{path});
    // Qt shows a tooltip that looks like HTML as rich text, so the entry must have none.
    EXPECT_FALSE(secondary().List1->item(0)->data(Qt::ToolTipRole).isValid());

    QTest::mouseClick(secondary().List1->viewport(), Qt::LeftButton, {},
                      secondary().List1->visualItemRect(secondary().List1->item(0)).center());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0].section('\n', 0, 1), "Error- DB not found\n" + path);
    // With Qt's default automatic format, a message box would render the tags in the path.
    EXPECT_EQ(gui::newMessageBox(form.get(), messages.texts[0])->textFormat(), Qt::PlainText);
}

TEST_F(FinderWindow, FailuresAreToldAndLoseNothing)
{
    findMdbs();
    ASSERT_TRUE(listingWritten());
    // Two entries that each failure below must leave in place; only a search that starts clears
    // the list.
    secondary().List1->addItems({"C:\\kept1.mdb", "C:\\kept2.mdb"});

    // The listing file is not there (yet).
    std::filesystem::remove(drive.root() / "KOVA_DIR.DIR");
    secondary().Command2->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains("KOVA_DIR.DIR")) << messages.texts[0].toStdString();
    EXPECT_EQ(secondary().List1->count(), 2);

    // The interpreter cannot be started.
    form->interpreter = QString::fromStdString((drive.root() / "no-such-interpreter").string());
    form->Command5->click();
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts[1].contains("no-such-interpreter")) << messages.texts[1].toStdString();
    EXPECT_EQ(secondary().List1->count(), 2);

    // The batch cannot be written.
    form->interpreter = QString::fromUtf8(builtProgram("kova-cmd"));
    // The searches above left a batch file; a directory under its name cannot be overwritten by a
    // file, so the writing fails although the interpreter is good again.
    std::filesystem::remove(drive.root() / "KOVA_DIR.BAT");
    std::filesystem::create_directory(drive.root() / "KOVA_DIR.BAT");
    form->Command5->click();
    ASSERT_EQ(messages.texts.size(), 3);
    EXPECT_TRUE(messages.texts[2].contains("KOVA_DIR.BAT")) << messages.texts[2].toStdString();
    EXPECT_EQ(secondary().List1->count(), 2);
}

} // namespace
} // namespace kova::finder
