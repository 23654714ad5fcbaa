// "Salvage records…" on the offscreen platform: a damaged table keeps its "?" in the normal
// listing and a catalog that cannot be read its "Error- DB not found", and from there the table
// list's context menu (on an entry, or on the empty list) salvages the file off the window's
// thread: the list shows the tables found, marked "~", the account is a message, and the record
// viewer shows the records of a salvaged table, each as the generator wrote it.

#include "app/form1.h"
#include "support/recorders.h"
#include "support/scratch_drive.h"

#include "generator.h"
#include "platform/jet/salvage.h"
#include "tables/table_list_entry.h"
#include "viewer/form2.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace kova::app {
namespace {

namespace fs = std::filesystem;
using generator::ColumnKind;
using generator::TableDescription;

const TableDescription kGood{.name = "Good", .columns = {{"Id", ColumnKind::Long}, {"Label", ColumnKind::Text}}, .rows = 5};
const TableDescription kBad{
    .name = "Bad", .columns = {{"Id", ColumnKind::Long}, {"Label", ColumnKind::Text}}, .rows = 900, .seed = 3};

class SalvageRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        generator::writeDatabase({{kGood, kBad}}, drive.root() / "sound.mdb");
        jet::Salvage salvage(drive.root() / "sound.mdb");
        for (const jet::CatalogEntry& entry : salvage.tables())
            if (entry.name == "Bad") {
                badDefinition = static_cast<std::uint32_t>(entry.id);
                salvage.read(entry, [&](jet::SalvagedRecord& r) { badPage = badPage == 0 ? r.page : badPage; });
            }
        ASSERT_NE(badPage, 0u);
    }

    // A copy of the sound file with page `page` overwritten from byte `from` on.
    void damage(const std::string& name, std::uint32_t page, std::size_t from)
    {
        std::vector<std::uint8_t> bytes = drive.read("sound.mdb");
        for (std::size_t i = from; i < 4096; ++i)
            bytes.at(page * 4096 + i) = from == 0 ? 0 : 0x7f;
        drive.write(name, bytes);
    }

    void list(const std::string& database)
    {
        form = std::make_unique<Form1>(QString::fromStdString("C:\\" + database), messages, dialog);
        form->exportAction->saveDialog = &saves;
        form->KOVA_TABLES();
    }

    // The context menu by the menu key, on entry `row` (none: -1), and its salvage entry.
    QAction* salvageEntry(int row)
    {
        form->List2->setCurrentRow(row);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QCoreApplication::sendEvent(form->List2, &key);
        QMenu* menu = form->exportAction->menu();
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "&Salvage records…")
                return action;
        return nullptr;
    }

    void salvageThroughMenu(int row)
    {
        QAction* entry = salvageEntry(row);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        QSignalSpy finished(form->salvageAction, &SalvageAction::finished);
        entry->trigger();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(60000));
        }
        EXPECT_EQ(form->salvageAction->progress(), nullptr);
    }

    // Shows record `number` of the table at `row` in the viewer; gives its field text.
    QString show(int row, double number)
    {
        form->List2->setCurrentRow(row);
        form->List2->item(row)->setSelected(true);
        form->Show_Record(number);
        return form->form2() ? form->form2()->Text1->toPlainText() : QString();
    }

    // The entries of the menu opened on entry `row`, by their texts, whether each can be chosen.
    std::map<QString, bool> entries(int row)
    {
        std::map<QString, bool> found;
        salvageEntry(row);
        for (const QAction* action : form->exportAction->menu()->actions())
            if (!action->isSeparator())
                found[action->text()] = action->isEnabled();
        return found;
    }

    // Exports the table at `row` through the menu into `name` under drive C; gives its lines.
    QStringList exportThroughMenu(int row, const std::string& name)
    {
        const fs::path target = drive.root() / name;
        saves.answers = {{QString::fromStdString(target.string()), 1}};
        salvageEntry(row);
        QSignalSpy finished(form->exportAction, &ExportAction::finished);
        form->exportAction->menu()->actions().value(0)->trigger();
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(60000));
        }
        QFile file(QString::fromStdString(target.string()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    test::ScratchDrive drive;
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    test::SaveDialogRecorder saves;
    std::unique_ptr<Form1> form;
    std::uint32_t badPage = 0;
    std::uint32_t badDefinition = 0;
};

// A data page of Bad garbled past its header: the listing shows "?" for Bad as before; the salvage
// lists both tables marked, says which page was lost, and the viewer shows Bad's other records.
TEST_F(SalvageRecords, ADamagedTableListsAndShowsItsRecordsThatStillRead)
{
    damage("garbled.mdb", badPage, 12);
    list("garbled.mdb");
    ASSERT_EQ(test::items(form->List2),
              (QStringList{QString::fromStdString(tables::uncountedTableListEntry("Bad")),
                           QString::fromStdString(tables::tableListEntry(5, "Good"))}));
    messages.texts.clear();

    salvageThroughMenu(0);
    ASSERT_EQ(messages.texts.size(), 1);
    const QString account = messages.texts[0];
    EXPECT_TRUE(account.startsWith("Salvage: 2 tables, ")) << account.toStdString();
    EXPECT_TRUE(account.contains(QString("Table \"Bad\": ") )) << account.toStdString();
    EXPECT_TRUE(account.contains(QString("page %1").arg(badPage))) << account.toStdString();
    ASSERT_EQ(form->List2->count(), 2);
    const std::string badEntry = form->List2->item(0)->text().toStdString();
    EXPECT_TRUE(tables::isSalvagedEntry(badEntry)) << badEntry;
    EXPECT_EQ(tables::tableNameFromEntry(badEntry), "Bad");
    EXPECT_EQ(form->List2->item(1)->text().toStdString(), tables::salvagedTableListEntry(5, "Good"));
    const std::int64_t count = std::stoll(badEntry.substr(badEntry.find('~') + 1));
    ASSERT_GT(count, 0);
    ASSERT_LT(count, 900);

    // The records after the lost page, in stored order: the first, one past a run the viewer
    // keeps, and the last; and a table of the same salvage that lost nothing.
    for (const std::int64_t number : {std::int64_t{1}, std::int64_t{300}, count}) {
        const QString text = show(0, static_cast<double>(number));
        const std::uint64_t liveRow = static_cast<std::uint64_t>(900 - count + number - 1);
        EXPECT_TRUE(text.endsWith(QString::fromStdString(*generator::expectedText(kBad, liveRow, 1))))
            << number << ' ' << text.toStdString();
        EXPECT_EQ(form->form2()->Text3->text(), QString::number(count));
    }
    EXPECT_TRUE(show(1, 5).endsWith(QString::fromStdString(*generator::expectedText(kGood, 4, 1))));

    // Listing again shows the normal read's entries, and the viewer reads them as before.
    form->KOVA_TABLES();
    EXPECT_EQ(form->List2->item(1)->text().toStdString(), tables::tableListEntry(5, "Good"));
    EXPECT_TRUE(show(1, 2).endsWith(QString::fromStdString(*generator::expectedText(kGood, 1, 1))));
}

// The catalog's definition zeroed: "Error- DB not found" as before, the empty list's menu has the
// salvage, which finds the tables by their definition pages.
TEST_F(SalvageRecords, AFileThatDoesNotOpenIsSalvagedFromTheEmptyList)
{
    damage("no-catalog.mdb", 2, 0);
    list("no-catalog.mdb");
    EXPECT_EQ(test::firstLines(messages.texts), QStringList{"Error- DB not found"});
    EXPECT_EQ(form->List2->count(), 0);
    messages.texts.clear();
    // The empty list's menu: the entries that need a table or a listed database are there but
    // cannot be chosen; the salvage can.
    ASSERT_NE(salvageEntry(-1), nullptr);
    for (const QAction* action : form->exportAction->menu()->actions())
        EXPECT_EQ(action->isEnabled(), action->isSeparator() || action->text() == "&Salvage records…")
            << action->text().toStdString();
    form->exportAction->menu()->close();

    salvageThroughMenu(-1);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains("The database does not open normally")) << messages.texts[0].toStdString();
    const QString recovered = QString::fromStdString(
        tables::salvagedTableListEntry(900, "Recovered table " + std::to_string(badDefinition)));
    EXPECT_TRUE(test::items(form->List2).contains(recovered)) << test::items(form->List2).join('\n').toStdString();
    const int row = static_cast<int>(test::items(form->List2).indexOf(recovered));
    EXPECT_TRUE(show(row, 900).endsWith(QString::fromStdString(*generator::expectedText(kBad, 899, 1))));
}

// The list shows a salvage, here of a file that does not open, after another database: the export
// writes the records that the salvage reads from the salvaged file, never the other database's,
// and says what was lost; the entries that read through the normal read cannot be chosen.
TEST_F(SalvageRecords, TheMenuOnASalvageReadsTheSalvagedFile)
{
    damage("no-catalog.mdb", 2, 0);
    damage("garbled.mdb", badPage, 12);
    // Without a path on the command line, each listing lists the path box's database.
    form = std::make_unique<Form1>(QString(), messages, dialog);
    form->exportAction->saveDialog = &saves;
    form->Text2->setText("C:\\sound.mdb");
    form->KOVA_TABLES();
    ASSERT_EQ(form->List2->count(), 2);
    form->Text2->setText("C:\\no-catalog.mdb");
    form->KOVA_TABLES();
    ASSERT_EQ(form->List2->count(), 0);
    salvageThroughMenu(-1);
    messages.texts.clear();
    const QString recovered = QString::fromStdString(
        tables::salvagedTableListEntry(900, "Recovered table " + std::to_string(badDefinition)));
    const int row = static_cast<int>(test::items(form->List2).indexOf(recovered));
    ASSERT_GE(row, 0) << test::items(form->List2).join('\n').toStdString() << messages.texts.join('\n').toStdString();
    const std::map<QString, bool> expected{{"&Export table…", true},
                                           {"Table &design…", false},
                                           {"&Browse table…", false},
                                           {"&Salvage records…", true},
                                           {"Export database to SQ&Lite…", false}};
    EXPECT_EQ(entries(row), expected);
    form->exportAction->menu()->close();
    const QStringList lines = exportThroughMenu(row, "recovered.jsonl");
    ASSERT_EQ(lines.size(), 900);
    EXPECT_TRUE(lines[899].contains(QString::fromStdString(*generator::expectedText(kBad, 899, 1)))) << lines[899].toStdString();
    EXPECT_EQ(messages.texts, QStringList{});
    ASSERT_NE(form->exportAction->note(), nullptr);
    EXPECT_EQ(form->exportAction->note()->text(),
              QString("900 records written to %1").arg(QString::fromStdString((drive.root() / "recovered.jsonl").string())));

    // A table that lost rows: the note says which.
    form->Text2->setText("C:\\garbled.mdb");
    form->KOVA_TABLES();
    salvageThroughMenu(0);
    const std::string badEntry = form->List2->item(0)->text().toStdString();
    const std::int64_t count = std::stoll(badEntry.substr(badEntry.find('~') + 1));
    EXPECT_EQ(exportThroughMenu(0, "bad.jsonl").size(), count);
    const QString note = form->exportAction->note()->text();
    EXPECT_TRUE(note.contains(QString("\nTable \"Bad\": ")) && note.contains(QString("page %1").arg(badPage)))
        << note.toStdString();
}

} // namespace
} // namespace kova::app
