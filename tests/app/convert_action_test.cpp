// "Export database to SQLite…" on the offscreen platform: the entry in the table list's context
// menu, the Save dialog through its seam, the conversion off the window's thread with its
// progress dialog and Cancel, the verified file read through SQLite's own library, and failures
// (an existing file, a damaged table, a full disk) shown as messages with no file left behind.
// The real Save dialog and message box of the conversion are looked at too.

#include "app/form1.h"
#include "sqlite_file.h"
#include "support/recorders.h"
#include "support/scratch_drive.h"

#include "generator.h"
#include "platform/gui/message_box.h"
#include "platform/gui/save_dialog.h"
#include "tables/table_list_entry.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace kova::app {
namespace {

namespace fs = std::filesystem;
using convert::test::SqliteFile;
using generator::ColumnKind;
using generator::TableDescription;

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string quoted(const std::string& name)
{
    std::string text = "\"";
    for (const char c : name)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + '"';
}

class ConvertDatabase : public ::testing::Test {
protected:
    // Lists `database` (a path under drive C) in a new main window.
    void list(const std::string& database)
    {
        form = std::make_unique<Form1>(QString::fromStdString("C:\\" + database), messages, dialog);
        form->convertAction->saveDialog = &saves;
        form->passwordPrompt = &passwords;
        form->KOVA_TABLES();
        ASSERT_GT(form->List2->count(), 0);
    }
    // The context menu on the first table, opened by the menu key.
    QMenu* openMenu()
    {
        form->List2->setCurrentRow(0);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QCoreApplication::sendEvent(form->List2, &key);
        return form->exportAction->menu();
    }
    // The entry "Export database to SQLite…" of the context menu.
    QAction* convertEntry()
    {
        QMenu* menu = openMenu();
        if (!menu || menu->actions().isEmpty())
            return nullptr;
        return menu->actions().last();
    }
    // Converts through the context menu into the Save dialog's answer, and waits for the end.
    void convertThroughMenu(const fs::path& target)
    {
        saves.answers = {{QString::fromStdString(target.string()), 0}};
        QAction* entry = convertEntry();
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->text(), "Export database to SQ&Lite…");
        ASSERT_TRUE(entry->isEnabled());
        QSignalSpy finished(form->convertAction, &ConvertAction::finished);
        entry->trigger();
        if (form->convertAction->progress()) {
            ASSERT_TRUE(finished.wait(120000));
        }
        EXPECT_EQ(form->convertAction->progress(), nullptr);
    }

    test::ScratchDrive drive;
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    test::SaveDialogRecorder saves;
    test::PasswordRecorder passwords;
    std::unique_ptr<Form1> form;
};

// The whole database into a new file: every table of the list, with the records the list counts,
// in the file as SQLite reads it; the message gives the verification and the report.
TEST_F(ConvertDatabase, MakesAVerifiedFileWithEveryTable)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "data/a.mdb");
    list("data\\a.mdb");
    const fs::path target = drive.root() / "out" / "a copy.sqlite";
    fs::create_directory(target.parent_path());
    convertThroughMenu(target);
    EXPECT_EQ(saves.proposed, QStringList{QString::fromStdString((drive.root() / "data" / "a.sqlite").string())});
    EXPECT_EQ(saves.offered, QStringList{"SQLite database (*.sqlite *.db)"});
    EXPECT_EQ(namesIn(target.parent_path()), std::set<std::string>{"a copy.sqlite"});
    EXPECT_EQ(namesIn(drive.root() / "data"), std::set<std::string>{"a.mdb"});

    ASSERT_EQ(messages.texts.size(), 1);
    const int tables = form->List2->count();
    std::int64_t records = 0;
    const SqliteFile file(target);
    for (int i = 0; i < tables; ++i) {
        const std::string entry = form->List2->item(i)->text().toStdString();
        const std::string name = tables::tableNameFromEntry(entry);
        const std::string count = std::to_string(std::stoll(entry.substr(0, entry.find(':'))));
        EXPECT_EQ(file.rows("SELECT count(*) FROM " + quoted(name)), std::vector<std::string>{count}) << name;
        records += std::stoll(count);
        EXPECT_TRUE(messages.details[0].contains(QString::fromStdString(name + ": " + count + " records written, " + count + " verified")))
            << messages.details[0].toStdString();
    }
    // Its first line; what could not be kept follows (the next test).
    EXPECT_EQ(messages.texts[0].section('\n', 0, 0), QString("The database was converted into \"%1\" and verified: %2 tables and %3 records read "
                                         "back as they were written.")
                                     .arg(QString::fromStdString(target.string()))
                                     .arg(tables)
                                     .arg(records));
}

// A conversion that ends before its progress dialog was due: while the person reads the final
// message (a modal box, with its own event loop), the dialog stays away.
TEST_F(ConvertDatabase, AQuickConversionLeavesNoProgressDialogOverItsMessage)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "data/a.mdb");
    list("data\\a.mdb");
    bool progressShown = false;
    messages.onShow = [&](const QString&) {
        QEventLoop reading;
        QTimer::singleShot(1000, &reading, &QEventLoop::quit);
        reading.exec();
        for (QWidget* widget : QApplication::topLevelWidgets())
            progressShown = progressShown || (qobject_cast<QProgressDialog*>(widget) && widget->isVisible());
    };
    convertThroughMenu(drive.root() / "data" / "a.sqlite");
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_FALSE(progressShown);
}

// Renames and what could not be kept are counted in the message and listed in its details; the
// file is still made.
TEST_F(ConvertDatabase, RenamesAreCountedAndListed)
{
    generator::writeDatabase({{TableDescription{.name = "Access_Queries", .columns = {{"Id", ColumnKind::Long}}, .rows = 2},
                               TableDescription{.name = "sqlite_master", .columns = {{"Id", ColumnKind::Long}}, .rows = 1}}},
                             drive.root() / "names.mdb");
    list("names.mdb");
    const fs::path target = drive.root() / "names.sqlite";
    convertThroughMenu(target);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("The database was converted into")) << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.texts[0].endsWith("\n\n2 names were changed; the details list them.")) << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.details[0].contains("renamed table 'sqlite_master' to '_sqlite_master'")) << messages.details[0].toStdString();
    EXPECT_TRUE(messages.details[0].contains("renamed table 'Access_Queries' to 'Access_Queries_2'")) << messages.details[0].toStdString();
    EXPECT_EQ(SqliteFile(target).rows("SELECT count(*) FROM \"_sqlite_master\""), std::vector<std::string>{"1"});
}

// A protected database converts with the password given for it in this run, into a file for its
// owner only.
TEST_F(ConvertDatabase, AProtectedDatabaseUsesItsPasswordAndMakesAPrivateFile)
{
    drive.copy("protected/mdbreader-password-V2010_with-password.accdb", "secret.accdb");
    passwords.answers = {"password"};
    list("secret.accdb");
    const fs::path target = drive.root() / "secret.sqlite";
    convertThroughMenu(target);
    EXPECT_EQ(passwords.asked.size(), 1);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("The database was converted into")) << messages.texts[0].toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(SqliteFile(target).rows("SELECT count(*) FROM \"Table1\""), std::vector<std::string>{"3"});
}

// Cancel during the load: no file, not even the temporary one, and no message. The progress
// dialog names the phase and the table as plain text; a second conversion waits for the first.
TEST_F(ConvertDatabase, CancelLeavesNoFile)
{
    generator::writeDatabase({{TableDescription{.name = "Small", .columns = {{"Id", ColumnKind::Long}}, .rows = 3},
                               TableDescription{.name = "Big<b>table</b>",
                                                .columns = {{"Id", ColumnKind::Long}, {"Notes", ColumnKind::Memo}},
                                                .rows = 200000}}},
                             drive.root() / "big.mdb");
    list("big.mdb");
    const std::set<std::string> before = namesIn(drive.root());
    saves.answers = {{QString::fromStdString((drive.root() / "big.sqlite").string()), 0}};
    QSignalSpy finished(form->convertAction, &ConvertAction::finished);
    form->convertAction->convertDatabase();

    QProgressDialog* progress = form->convertAction->progress();
    ASSERT_NE(progress, nullptr);
    auto* label = progress->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "Reading the design of big.mdb");
    QAction* again = convertEntry();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isEnabled());
    form->exportAction->menu()->close();

    // The load of the big table shows (tables in the order of the list: Big<b>table</b> first).
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text().startsWith("Loading table 1 of 2: Big<b>table</b>\n"); }, 60000))
        << label->text().toStdString();
    ASSERT_EQ(form->convertAction->progress(), progress) << "ended before Cancel";
    EXPECT_TRUE(label->text().endsWith(" of 200003 records")) << label->text().toStdString();
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(namesIn(drive.root()), before);
    EXPECT_EQ(messages.texts, QStringList{});
    EXPECT_EQ(form->convertAction->progress(), nullptr);
}

// Cancel pressed when the conversion is complete but the window has not yet seen its end (no
// event is processed in between): still no file.
TEST_F(ConvertDatabase, CancelAtTheEndLeavesNoFile)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
    list("a.mdb");
    const std::set<std::string> before = namesIn(drive.root());
    saves.answers = {{QString::fromStdString((drive.root() / "a.sqlite").string()), 0}};
    QSignalSpy finished(form->convertAction, &ConvertAction::finished);
    form->convertAction->convertDatabase();
    ASSERT_NE(form->convertAction->progress(), nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!form->convertAction->work().returned() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(form->convertAction->work().returned()) << "the conversion did not end";
    QTest::keyClick(form->convertAction->progress(), Qt::Key_Escape); // as the Cancel button
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(namesIn(drive.root()), before);
    EXPECT_EQ(messages.texts, QStringList{});
}

// A generated database whose table "Bad" has a data page damaged: its header kept, its record
// count and offsets overwritten.
void writeDamaged(const fs::path& file)
{
    generator::writeDatabase({{TableDescription{.name = "Good", .columns = {{"Id", ColumnKind::Long}}, .rows = 5},
                               TableDescription{.name = "Bad",
                                                .columns = {{"Id", ColumnKind::Long}, {"Label", ColumnKind::Text, 40}},
                                                .rows = 20000,
                                                .seed = 3}}},
                             file);
    const auto size = fs::file_size(file);
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::streamoff page = static_cast<std::streamoff>(size / 4096 / 2) * 4096; // amid Bad's data pages
    bytes.seekp(page + 12);
    const std::string garbage(4096 - 12, '\x7f');
    bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

// Each failure is a message with its reason, and the target's folder is as it was: an existing
// file (even the database itself) is refused and left as it is.
TEST_F(ConvertDatabase, FailuresShowTheReasonAndLeaveNoFile)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "db/good.mdb");
    drive.copy("jet4/jackcess-bigIndexTestV2000.mdb", "db/big.mdb");
    writeDamaged(drive.root() / "db" / "damaged.mdb");
    const fs::path out = drive.root() / "out";
    fs::create_directory(out);
    std::ofstream(out / "existing.sqlite") << "previous";
    const std::string database = readFile(drive.root() / "db" / "good.mdb");
    struct Case {
        std::string database;
        fs::path target;
        QString reason;
        rlim_t fileSize = 0;
    };
    const Case cases[] = {
        {"db\\good.mdb", out / "existing.sqlite", "exists already; the conversion makes a new file only"},
        {"db\\good.mdb", drive.root() / "db" / "good.mdb", "exists already; the conversion makes a new file only"},
        {"db\\good.mdb", out / "missing" / "out.sqlite", "No such file or directory"},
        {"db\\damaged.mdb", out / "out.sqlite", "The database is damaged"},
        {"db\\big.mdb", out / "out.sqlite", "disk I/O error", 16384},
    };
    for (const Case& c : cases) {
        messages.texts.clear();
        list(c.database);
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        if (c.fileSize != 0) {
            const rlimit limit{c.fileSize, previous.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        convertThroughMenu(c.target);
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ASSERT_EQ(messages.texts.size(), 1) << c.reason.toStdString();
        EXPECT_TRUE(messages.texts[0].startsWith("The database cannot be converted: ")) << messages.texts[0].toStdString();
        EXPECT_TRUE(messages.texts[0].contains(c.reason)) << messages.texts[0].toStdString();
        EXPECT_EQ(namesIn(out), std::set<std::string>{"existing.sqlite"}) << c.reason.toStdString();
        EXPECT_EQ(namesIn(drive.root() / "db"), (std::set<std::string>{"big.mdb", "damaged.mdb", "good.mdb"}));
    }
    EXPECT_EQ(readFile(out / "existing.sqlite"), "previous");
    EXPECT_EQ(readFile(drive.root() / "db" / "good.mdb"), database);
}

// Runs `check` on the modal dialog that `open` shows, then closes it with Escape.
template <class Open>
void whileOpen(Open&& open, const std::function<void(QWidget*)>& check)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || seen)
            return;
        seen = true;
        check(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    poll.start();
    open();
    EXPECT_TRUE(seen);
}

// The real dialogs of the conversion: the Save dialog takes an existing file without offering to
// replace it (the conversion refuses it with its reason), and the message shows the report
// behind its details button as plain text.
TEST(ConvertDialogs, TheSaveDialogOffersNoReplacementAndTheDetailsArePlainText)
{
    gui::QtSaveDialog saveDialog(false);
    whileOpen([&] { saveDialog.ask(nullptr, "/tmp/x.sqlite", {"SQLite database (*.sqlite *.db)"}); },
              [](QWidget* dialog) {
                  auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
                  ASSERT_NE(fileDialog, nullptr);
                  EXPECT_TRUE(fileDialog->testOption(QFileDialog::DontConfirmOverwrite));
                  EXPECT_EQ(fileDialog->acceptMode(), QFileDialog::AcceptSave);
              });
    gui::QtSaveDialog exportDialog;
    whileOpen([&] { exportDialog.ask(nullptr, "/tmp/x.csv", {"CSV (*.csv)"}); }, [](QWidget* dialog) {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(fileDialog, nullptr);
        EXPECT_FALSE(fileDialog->testOption(QFileDialog::DontConfirmOverwrite));
    });

    gui::QtMessageBox messages;
    whileOpen([&] { messages.showWithDetails(nullptr, "The database was converted.", "<b>T</b>: 1 records written, 1 verified"); },
              [](QWidget* dialog) {
                  auto* box = qobject_cast<QMessageBox*>(dialog);
                  ASSERT_NE(box, nullptr);
                  EXPECT_EQ(box->text(), "The database was converted.");
                  EXPECT_EQ(box->detailedText(), "<b>T</b>: 1 records written, 1 verified");
                  auto* details = box->findChild<QTextEdit*>();
                  ASSERT_NE(details, nullptr);
                  EXPECT_EQ(details->toPlainText(), "<b>T</b>: 1 records written, 1 verified");
              });
}

// A name typed without a suffix gets the suffix of the filter chosen last; one typed with a
// suffix keeps it.
TEST(SaveDialog, TheChosenFilterProposesTheSuffix)
{
    const QString folder = QDir::tempPath();
    const struct {
        QString typed;
        int filter;
        QString chosen;
    } cases[] = {
        {"records", 1, folder + "/records.jsonl"},
        {"records", 0, folder + "/records.csv"},
        {"records.csv", 1, folder + "/records.csv"},
    };
    for (const auto& c : cases) {
        gui::QtSaveDialog saveDialog;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(types, nullptr);
            ASSERT_NE(name, nullptr);
            types->setCurrentIndex(c.filter);
            // The signals of a person's choice in the list.
            emit types->activated(c.filter);
            emit types->textActivated(types->itemText(c.filter));
            name->setText(c.typed);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        poll.start();
        const gui::SaveChoice choice = saveDialog.ask(nullptr, folder + "/x.csv", {"CSV (*.csv)", "JSON Lines (*.jsonl)"});
        EXPECT_EQ(choice.path, c.chosen) << c.typed.toStdString();
        EXPECT_EQ(choice.filter, c.filter);
    }
}

} // namespace
} // namespace kova::app
