// The main window: its controls, start-up, "Select MDB" and "Exit".

#include "app/form1.h"
#include "support/built_program.h"
#include "support/recorders.h"
#include "support/scratch_drive.h"

#include "platform/gui/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace kova::app {
namespace {

using kova::test::builtProgram;
using test::items;

// Drives the main window through its own controls, with its messages and its Open dialog replaced
// by recorders and its drive C by a scratch folder. A test copies databases in, builds the window
// through the fixture, acts on a control and reads the result back from the list, the path box,
// the labels and the recorders. Constructing the window lists nothing: a listing comes from
// start-up, a button or Enter in the path box, and the tests that go through start-up wait for the
// list in the event loop. One test instead runs the built program and follows it through its
// counter file.
class Form1Test : public ::testing::Test {
protected:
    // Builds the new window before the old one is destroyed. A second call in the same test leaves
    // the reference from the first one dangling.
    Form1& window(const QString& commandLine = QString())
    {
        form_ = std::make_unique<Form1>(commandLine, messages, dialog);
        return *form_;
    }
    test::ScratchDrive drive;
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    // Declared last so that it is destroyed first: the window uses the two recorders for as long
    // as it lives.
    std::unique_ptr<Form1> form_;
};

TEST_F(Form1Test, HasEveryControlInCreationOrderAtItsPlace)
{
    Form1& form = window();
    EXPECT_EQ(form.windowTitle(), "KOVA (Table) List");
    EXPECT_EQ(form.geometry(), QRect(736, 24, 224, 386)); // 15 twips a pixel at 96 dpi

    const struct {
        const char* name;
        const char* kind;
        const char* text;
        QRect place;
        bool visible;
    } controls[] = {
        {"Picture1", "kova::gui::PictureBox", "", {48, 56, 25, 25}, true},
        {"Text1", "QLineEdit", "C:\\*.mdb", {144, 32, 73, 19}, true},
        {"Command5", "kova::gui::CaptionButton", "Find MDBs", {8, 32, 105, 17}, true},
        {"Command3", "kova::gui::CaptionButton", "Select MDB", {120, 64, 49, 33}, true},
        {"Text4", "QLineEdit", "Text4", {64, 208, 65, 25}, false},
        {"List2", "kova::gui::ListBox", "", {8, 104, 209, 186}, true},
        {"Data1", "kova::app::DataControlView", "Data1", {24, 208, 177, 33}, true},
        {"Text2", "QLineEdit", "", {8, 8, 209, 19}, true},
        {"Command1", "kova::gui::CaptionButton", "Exit", {176, 64, 41, 33}, true},
        {"Label8", "QLabel", "in", {120, 32, 17, 17}, true},
        {"Label7", "QLabel", "Click Table Name to view fields", {24, 328, 185, 17}, false},
        {"Label4", "QLabel", "# of tables listed to date:", {16, 352, 201, 17}, true},
        {"Label3", "QLabel", "Table Names", {48, 88, 65, 17}, true},
        {"Label2", "QLabel", "RecCnt:", {8, 88, 41, 17}, true},
        {"Label1", "QLabel", "DB:", {144, 80, 25, 17}, true},
    };
    QStringList created;
    // The form's children include objects that are not widgets; only direct child widgets count as
    // controls here.
    for (QObject* child : form.children())
        if (child->isWidgetType())
            created << child->objectName();
    QStringList expectedOrder;
    for (const auto& c : controls) {
        expectedOrder << c.name;
        auto* w = form.findChild<QWidget*>(c.name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_STREQ(w->metaObject()->className(), c.kind) << c.name;
        EXPECT_EQ(w->geometry(), c.place) << c.name;
        // The form is never shown in this test, so isVisible() would be false for all of them;
        // isVisibleTo() tells what would be seen if it were shown.
        EXPECT_EQ(w->isVisibleTo(&form), c.visible) << c.name;
        // Stays empty for a control that matches none of the casts, such as Picture1 or List2,
        // whose expected text is empty too.
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            text = e->text();
        else if (auto* b = qobject_cast<QPushButton*>(w))
            text = b->text();
        else if (auto* d = dynamic_cast<DataControlView*>(w))
            text = d->caption();
        EXPECT_EQ(text, c.text) << c.name;
    }
    // Stacking moves Data1 and Label1 down; compare the creation order as a set of names.
    created.sort();
    expectedOrder.sort();
    // Both lists keep duplicates, so an extra, missing or doubly created control fails here as
    // well as a renamed one.
    EXPECT_EQ(created, expectedOrder);
    EXPECT_TRUE(form.Label7->frameStyle() & QFrame::Box);
    for (QLabel* label : form.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(Form1Test, HiddenControlsLieBeneathOthers)
{
    Form1& form = window();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // childAt() finds the topmost visible child at a point. The centre of Label1 is (156, 88),
    // inside Command3, which spans 120 to 168 across and 64 to 96 down.
    QWidget* overLabel = form.childAt(form.Label1->geometry().center());
    EXPECT_EQ(overLabel, form.Command3);
    QWidget* overData = form.childAt(form.Data1->geometry().center());
    // The list's viewport may be what lies at the point, so a descendant of List2 counts too.
    // Text4 also covers this point, (112, 224), but childAt() passes over it because it is hidden.
    EXPECT_TRUE(overData == form.List2 || form.List2->isAncestorOf(overData));
}

TEST_F(Form1Test, TabOrderStartsAtExitWhichHasTheFocus)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
    Form1& form = window("C:\\a.mdb");
    form.startUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.Command1);

    QStringList chain;
    QWidget* w = form.Command1;
    // The focus chain is a ring that also holds hidden widgets and ones that Tab never stops at.
    // The policy test drops the latter, while the hidden Text4 stays in the expected order.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form.Command1 && chain.size() < 20);
    const QStringList order = {"Command1", "Text2", "List2", "Text4", "Command3", "Command5", "Text1", "Picture1"};
    // Only the first eight names are fixed; whatever else takes Tab may follow Picture1.
    EXPECT_EQ(chain.mid(0, order.size()), order);
}

TEST_F(Form1Test, StartUpShowsTheWindowThenListsOnce)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
    Form1& form = window("C:\\a.mdb");
    EXPECT_FALSE(form.Label7->isVisibleTo(&form));
    form.startUp();
    EXPECT_TRUE(form.isVisible());
    // startUp() returns before the listing is done, so the event loop has to run until the four
    // tables are there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.List2->count() == 4; }, 60000));
    // Whatever else the start-up queued runs in one more pass of the event loop: a second
    // listing would count 8 tables to date.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Label4->text(), "# of tables listed to date: 4");
    EXPECT_TRUE(form.Label7->isVisible());
}

TEST_F(Form1Test, ResizingLeavesEveryControlWhereItIs)
{
    Form1& form = window();
    form.show();
    const QRect list = form.List2->geometry(), exit = form.Command1->geometry();
    form.resize(600, 700);
    EXPECT_EQ(form.List2->geometry(), list);
    EXPECT_EQ(form.Command1->geometry(), exit);
    // List2 begins at y 104, below the bottom edge of a window 100 pixels high, and must still not
    // be moved into view.
    form.resize(100, 100);
    EXPECT_EQ(form.List2->geometry(), list);
}

TEST_F(Form1Test, ThePictureIsATableOnWhite)
{
    Form1& form = window();
    const QImage picture = form.Picture1->pixmap().toImage();
    EXPECT_EQ(picture.size(), QSize(19, 19));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
    // Colours are compared exactly, so these points must lie fully inside their shape; a smoothed
    // edge would give a blended colour and fail.
    EXPECT_EQ(picture.pixelColor(9, 6), QColor(128, 64, 0)); // the top
    EXPECT_EQ(picture.pixelColor(1, 4), QColor(Qt::black));  // its outline
    EXPECT_EQ(picture.pixelColor(3, 14), QColor(Qt::black)); // a leg
}

TEST_F(Form1Test, SelectMdbListsThePickAndAfterACancelTheLastPick)
{
    const auto picked = drive.copy("jet4/jackcess-testV2000.mdb", "picked/a.mdb");
    // A real database, so that listing the typed path by mistake would succeed quietly and show up
    // only in the checks of the box and the list.
    drive.copy("ace/jackcess-linkerTestV2007.accdb", "typed.accdb");
    Form1& form = window();

    dialog.answers = {""}; // cancelled on first use: the path box is empty, the default is tried
    form.Command3->click();
    EXPECT_EQ(form.Text2->text(), "C:\\DATA\\Pellun\\Current.MDB");
    // Only the first line is compared, because the lines after it in such a message carry the path
    // and the reason.
    EXPECT_EQ(test::firstLines(messages.texts), QStringList{"Error- DB not found"});

    dialog.answers = {QString::fromStdString(picked.string())};
    form.Command3->click();
    EXPECT_EQ(form.Text2->text().toStdString(), picked.string());
    EXPECT_EQ(form.List2->count(), 4);

    form.Text2->setText("C:\\typed.accdb");
    dialog.answers = {""}; // a later cancel lists the earlier pick, not what was typed
    form.Command3->click();
    EXPECT_EQ(form.Text2->text().toStdString(), picked.string());
    EXPECT_EQ(form.List2->count(), 4);
    // Cancelled dialogs count as well: three clicks, three questions.
    EXPECT_EQ(dialog.asked, 3);
}

TEST_F(Form1Test, ThePathBoxShowsTheStartOfAPathThatTheProgramPutsThere)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
    const auto picked = drive.copy("jet4/jackcess-testV2000.mdb", "picked.mdb");
    const std::string path = "C:\\a.mdb";
    // The counter file is a two-byte count followed by the path, padded with spaces to 200
    // characters. Here the 8 characters of the path fill bytes 2 to 9 and 192 spaces follow.
    std::vector<std::uint8_t> counter(202, ' ');
    counter[0] = counter[1] = 0;
    std::copy(path.begin(), path.end(), counter.begin() + 2);
    drive.write("KOVA.Cnt", counter);

    // No command line is given, so the path can come only from the counter file.
    Form1& form = window();
    form.startUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.List2->count() == 4; }, 60000));
    const QString padded = QString::fromStdString(path) + QString(200 - path.size(), ' ');
    EXPECT_EQ(form.Text2->text(), padded); // the text itself stays as stored
    // With the cursor at the end, the box would scroll to the padding and look empty.
    EXPECT_EQ(form.Text2->cursorPosition(), 0);
    // The box looks as it would with the path alone in it, not like an empty box.
    QLineEdit alone(QString::fromStdString(path), &form);
    // Same size, same parent and neither box focused, so the two images can differ only by what
    // the text shows.
    alone.setGeometry(form.Text2->geometry());
    alone.show();
    EXPECT_EQ(form.Text2->grab().toImage(), alone.grab().toImage());
    QLineEdit empty(&form);
    empty.setGeometry(form.Text2->geometry());
    empty.show();
    // Guards the comparison above, which two blank boxes would also pass.
    EXPECT_NE(form.Text2->grab().toImage(), empty.grab().toImage());

    // A person's typing keeps the cursor where the typing leaves it.
    form.Text2->setFocus();
    // Moves the cursor to the end, position 200, without selecting anything; the two typed
    // characters then bring it to 202.
    form.Text2->end(false);
    QTest::keyClicks(form.Text2, "xy");
    EXPECT_EQ(form.Text2->cursorPosition(), 202);

    // A pick from the Open dialog shows from its start too.
    dialog.answers = {QString::fromStdString(picked.string())};
    form.Command3->click();
    EXPECT_EQ(form.Text2->cursorPosition(), 0);
}

TEST_F(Form1Test, EnterInThePathBoxListsThatDatabase)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "typed.mdb");
    Form1& form = window();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Text2->setFocus();
    QTest::keyClicks(form.Text2, "C:\\typed.mdb");
    // Typing alone lists nothing; only Enter does.
    EXPECT_EQ(form.List2->count(), 0);
    QTest::keyClick(form.Text2, Qt::Key_Return);
    EXPECT_EQ(form.List2->count(), 4);
    EXPECT_EQ(form.Text2->text(), "C:\\typed.mdb");
    EXPECT_EQ(form.Label4->text(), "# of tables listed to date: 4");
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
    // Nothing else changes: the Open dialog was not asked and keeps no name.
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_TRUE(form.CommonDialog1.fileName().isEmpty());

    form.Text2->setText("C:\\nothing-here.mdb");
    QTest::keyClick(form.Text2, Qt::Key_Enter); // the keypad's Enter too
    EXPECT_EQ(test::firstLines(messages.texts), QStringList{"Error- DB not found"});
    // The four entries of the earlier listing are gone: a failed listing leaves the list empty.
    EXPECT_EQ(form.List2->count(), 0);
}

// A style that decorates the standard buttons of dialogs, as some desktop styles do (a check
// mark on OK).
class DecoratingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

TEST_F(Form1Test, AMessageBoxHasNoIconNotEvenOnItsButton)
{
    // The name is kept, not the pointer, because setStyle() deletes the style it replaces.
    const QString previousStyle = QApplication::style()->name();
    QApplication::setStyle(new DecoratingStyle);
    QMessageBox standard(QMessageBox::NoIcon, "x", "x", QMessageBox::Ok);
    // Without this check the test for a missing icon below could pass merely because the style
    // added none.
    EXPECT_FALSE(standard.button(QMessageBox::Ok)->icon().isNull()); // the style does decorate

    Form1& form = window();
    const auto box = gui::newMessageBox(&form, "Error- DB not found\nC:\\x.mdb\nCould not find file.");
    EXPECT_EQ(box->windowTitle(), "Kova");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_TRUE(box->iconPixmap().isNull());
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    const QList<QAbstractButton*> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "OK");
    EXPECT_TRUE(buttons[0]->icon().isNull());
    EXPECT_EQ(box->textFormat(), Qt::PlainText);

    // Shown without exec(), which would block here, so that the test can press the key itself.
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_EQ(box->clickedButton(), buttons[0]);
    EXPECT_FALSE(box->isVisible());
    // The style belongs to the whole application and would otherwise carry over into later tests.
    QApplication::setStyle(previousStyle);
}

// The real program: the whole command line is the path, Qt's own options included. Each case
// starts kova in a folder that holds a database named like the command line, and waits until
// the counter file says that this path was listed.
TEST_F(Form1Test, TheWholeCommandLineIsThePath)
{
    const QStringList cases[] = {
        {"-reverse"},
        {"-style", "Fusion"},
        {"-platform", "xcb"}, // were it taken as an option, the program could not start here
        {"-session", "x", "y.mdb"},
    };
    for (const QStringList& arguments : cases) {
        // The arguments joined by single spaces are both the path and the file's name: {"-style",
        // "Fusion"} needs a database called "-style Fusion" in the working folder.
        const QString path = arguments.join(' ');
        const std::filesystem::path folder = drive.root() / "cwd";
        std::filesystem::create_directories(folder);
        drive.copy("jet4/jackcess-testV2000.mdb", "cwd/" + path.toStdString());
        // Starts each case without a counter file, so that the count and path read below come from
        // this run.
        std::filesystem::remove(drive.root() / "KOVA.Cnt");

        QProcess kova;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // With no display to connect to, the xcb platform cannot start, which is what makes the
        // "-platform xcb" case telling.
        environment.remove("DISPLAY");
        kova.setProcessEnvironment(environment);
        kova.setWorkingDirectory(QString::fromStdString(folder.string()));
        kova.start(builtProgram("kova"), arguments);
        ASSERT_TRUE(kova.waitForStarted()) << path.toStdString();
        // The path as the counter file stores it: "-style Fusion" has 13 characters, so 187 spaces
        // follow.
        const std::string expected = path.toStdString() + std::string(200 - path.size(), ' ');
        const bool listed = QTest::qWaitFor(
            [&] {
                const auto bytes = drive.read("KOVA.Cnt");
                // The size is tested first, so the bytes are looked at only once the file is
                // complete. The first byte holds the count, 4 after one listing.
                return bytes.size() == 202 && bytes[0] == 4
                       && std::string(bytes.begin() + 2, bytes.end()) == expected;
            },
            60000);
        EXPECT_TRUE(listed) << path.toStdString() << ": " << kova.readAllStandardError().toStdString();
        // The program keeps running after its listing, so it is ended here, and waited for before
        // its working folder is removed.
        kova.kill();
        kova.waitForFinished();
        std::filesystem::remove_all(folder);
    }
}

TEST_F(Form1Test, ExitClosesEveryWindow)
{
    Form1& form = window();
    form.show();
    // A window with no parent and no tie to the form, so it closes only if "Exit" reaches every
    // window.
    QWidget other;
    other.show();
    form.Command1->click();
    // The fixture still owns the form after it closes, so it can be asked.
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(other.isVisible());
}

} // namespace
} // namespace kova::app
