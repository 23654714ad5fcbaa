// "Export table…" on the offscreen platform: the table list's context menu by right click and by
// the menu key, the Save dialog through its seam, the export off the window's thread, the progress
// dialog and its Cancel, and failures shown as messages with no file left behind (a linked
// table's own file among the targets refused).

#include "app/design_action.h"
#include "app/form1.h"
#include "app/table_design_dialog.h"
#include "support/recorders.h"
#include "support/scratch_drive.h"

#include "export/table_export.h"
#include "generator.h"
#include "platform/dao/database.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace kova::app {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ExportTable : public ::testing::Test {
protected:
    // Lists `database` (a path under drive C) in a new main window.
    void list(const std::string& database)
    {
        form = std::make_unique<Form1>(QString::fromStdString("C:\\" + database), messages, dialog);
        form->exportAction->saveDialog = &saves;
        form->KOVA_TABLES();
        ASSERT_GT(form->List2->count(), 0);
    }
    // Right-clicks the entry of `table` as the platform does: a mouse click, then the menu event;
    // only the event when `click` is false, so that no events are processed in between.
    QMenu* rightClick(const QString& table, bool click = true)
    {
        QListWidget* list = form->List2;
        const QList<QListWidgetItem*> found = list->findItems(table, Qt::MatchEndsWith);
        EXPECT_EQ(found.size(), 1);
        const QPoint at = list->visualItemRect(found.value(0)).center();
        if (click)
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
        return form->exportAction->menu();
    }
    // Exports `table` through its context menu, to the Save dialog's answer, and waits for the end.
    void exportThroughMenu(const QString& table, const gui::SaveChoice& answer)
    {
        saves.answers = {answer};
        QMenu* menu = rightClick(table);
        ASSERT_NE(menu, nullptr);
        QSignalSpy finished(form->exportAction, &ExportAction::finished);
        menu->actions().value(0)->trigger();
        if (form->exportAction->progress()) {
            ASSERT_TRUE(finished.wait(60000));
        }
    }

    test::ScratchDrive drive;
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    test::SaveDialogRecorder saves;
    std::unique_ptr<Form1> form;
};

TEST_F(ExportTable, RightClickOrMenuKeyOpensTheMenuAndLeavesTheViewerClosed)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
    list("a.mdb");
    QMenu* menu = rightClick("Table2");
    ASSERT_NE(menu, nullptr);
    // The table's entries, then the database's after a separator.
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        entries << (action->isSeparator() ? "-" : action->text());
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_EQ(entries, (QStringList{"&Export table…", "Table &design…", "&Browse table…", "&Salvage records…", "-",
                                    "Export database to SQ&Lite…"}));
    EXPECT_EQ(form->form2(), nullptr);
    EXPECT_FALSE(form->ViewerOpen);
    menu->close();
    QTest::qWait(1);

    // The menu key acts on the current entry.
    form->List2->setCurrentRow(0);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(form->List2, &key);
    ASSERT_NE(form->exportAction->menu(), nullptr);
    EXPECT_EQ(form->form2(), nullptr);

    // A right click beside the entries opens nothing.
    form->exportAction->menu()->close();
    QTest::qWait(1);
    const QPoint below(5, form->List2->viewport()->height() - 2);
    QContextMenuEvent beside(QContextMenuEvent::Mouse, below, form->List2->viewport()->mapToGlobal(below));
    QCoreApplication::sendEvent(form->List2->viewport(), &beside);
    EXPECT_EQ(form->exportAction->menu(), nullptr);
}

TEST_F(ExportTable, WritesTheChosenFileInTheChosenFormat)
{
    const fs::path database = drive.copy("jet4/jackcess-testV2000.mdb", "data/a.mdb");
    list("data\\a.mdb");
    const fs::path target = drive.root() / "Table1 export.jsonl";
    exportThroughMenu("Table1", {QString::fromStdString(target.string()), 1});
    EXPECT_EQ(saves.proposed, QStringList{QString::fromStdString((drive.root() / "data" / "Table1.csv").string())});
    EXPECT_EQ(saves.offered, (QStringList{"CSV (*.csv)", "JSON Lines (*.jsonl)"}));
    EXPECT_EQ(messages.texts, QStringList{});
    EXPECT_EQ(form->exportAction->progress(), nullptr);

    // The same bytes as the exporter writes.
    const fs::path reference = drive.root() / "reference.jsonl";
    dao::Database own(database);
    ASSERT_TRUE(exporting::exportTable(own, "Table1", exporting::Format::JsonLines, reference,
                                       [](std::int64_t, std::int64_t) { return true; }));
    EXPECT_FALSE(readFile(reference).empty());
    EXPECT_EQ(readFile(target), readFile(reference));
}

// The typed name's suffix decides the kind of file, whatever the filter; the filter decides only
// for a name with neither suffix. A written file is told in a note that leaves the window in use.
TEST_F(ExportTable, TheFileNameDecidesTheFormatAndANoteTellsWhatWasWritten)
{
    const fs::path database = drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
    list("a.mdb");
    dao::Database own(database);
    const auto reference = [&](exporting::Format format) {
        const fs::path file = drive.root() / "reference";
        fs::remove(file);
        exporting::exportTable(own, "Table1", format, file, [](std::int64_t, std::int64_t) { return true; });
        return readFile(file);
    };
    const std::string csv = reference(exporting::Format::Csv);
    const std::string jsonLines = reference(exporting::Format::JsonLines);
    ASSERT_NE(csv, jsonLines);
    const struct {
        const char* name;
        int filter;
        const std::string& content;
    } cases[] = {
        {"typed.csv", 1, csv},        {"typed.CSV", 1, csv},         {"typed.jsonl", 0, jsonLines},
        {"typed.json", 0, jsonLines}, {"typed.txt", 1, jsonLines},   {"typed.txt", 0, csv},
    };
    for (const auto& c : cases) {
        const QString target = QString::fromStdString((drive.root() / c.name).string());
        exportThroughMenu("Table1", {target, c.filter});
        EXPECT_EQ(readFile(drive.root() / c.name), c.content) << c.name << " " << c.filter;
        EXPECT_EQ(messages.texts, QStringList{});
        QMessageBox* note = form->exportAction->note();
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_FALSE(note->isModal());
        EXPECT_EQ(note->textFormat(), Qt::PlainText);
        EXPECT_EQ(note->text(), QString("%1 records written to %2").arg(std::count(jsonLines.begin(), jsonLines.end(), '\n')).arg(target));
        fs::remove(drive.root() / c.name);
    }
    // The status label keeps its own text.
    EXPECT_FALSE(form->Label4->text().contains("written"));
}

TEST_F(ExportTable, CancelInTheSaveDialogDoesNothing)
{
    drive.copy("jet4/jackcess-testV2000.mdb", "a.mdb");
    list("a.mdb");
    const std::set<std::string> before = namesIn(drive.root());
    exportThroughMenu("Table1", {});
    EXPECT_EQ(saves.proposed.size(), 1);
    EXPECT_EQ(form->exportAction->progress(), nullptr);
    EXPECT_EQ(namesIn(drive.root()), before);
    EXPECT_EQ(messages.texts, QStringList{});
}

TEST_F(ExportTable, CancelInTheProgressDialogLeavesNoFile)
{
    generator::writeDatabase({{{.name = "Big<b>table</b>",
                                .columns = {{"Id", generator::ColumnKind::Long}, {"Notes", generator::ColumnKind::Memo}},
                                .rows = 20000}}},
                             drive.root() / "big.mdb");
    list("big.mdb");
    const std::set<std::string> before = namesIn(drive.root());
    saves.answers = {{QString::fromStdString((drive.root() / "big.csv").string()), 0}};
    QSignalSpy finished(form->exportAction, &ExportAction::finished);
    form->exportAction->exportTable("Big<b>table</b>");

    QProgressDialog* progress = form->exportAction->progress();
    ASSERT_NE(progress, nullptr);
    auto* label = progress->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "Exporting Big<b>table</b> to " + QString::fromStdString((drive.root() / "big.csv").string()));
    // Beside the window, leaving the table list in view.
    const QRect listOnScreen(form->List2->mapToGlobal(QPoint(0, 0)), form->List2->size());
    EXPECT_FALSE(progress->frameGeometry().intersects(listOnScreen))
        << progress->frameGeometry().x() << "," << progress->frameGeometry().y() << " list " << listOnScreen.x();
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    // A second export waits for the first. (No event is processed before the Cancel, so the export
    // cannot have ended: the file moves into place only on the window's thread.)
    QMenu* menu = rightClick("table</b>", false);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().value(0)->isEnabled());
    menu->close();

    cancel->click();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(namesIn(drive.root()), before);
    EXPECT_EQ(messages.texts, QStringList{});
    EXPECT_EQ(form->exportAction->progress(), nullptr);
}

TEST_F(ExportTable, FailuresShowTheReasonAndLeaveNoFile)
{
    drive.copy("ace/jackcess-odbcLinkerTestV2007.accdb", "linked.accdb");
    list("linked.accdb");
    const std::set<std::string> before = namesIn(drive.root());

    // A folder that does not exist: the file cannot even start.
    exportThroughMenu("Lokal", {QString::fromStdString((drive.root() / "missing" / "x.csv").string()), 0});
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("The table cannot be exported: Cannot write")) << messages.texts[0].toStdString();

    // A table linked to an ODBC data source has no records to read: the export thread fails.
    exportThroughMenu("Ordrar", {QString::fromStdString((drive.root() / "x.csv").string()), 0});
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts[1].startsWith("The table cannot be exported: ")) << messages.texts[1].toStdString();
    EXPECT_EQ(namesIn(drive.root()), before);
}

// A linked table onto the file it links to: refused once the export has followed the link,
// before a byte is written, and the file stays as it was.
TEST_F(ExportTable, ALinkedTableIsNeverExportedOntoItsFile)
{
    const fs::path other = drive.root() / "other.mdb";
    generator::writeDatabase({{{.name = "T", .columns = {{"Id", generator::ColumnKind::Long}}, .rows = 2}}}, other);
    generator::writeDatabase({.tables = {{.name = "Local", .columns = {{"Id", generator::ColumnKind::Long}}, .rows = 1}},
                              .links = {{"Linked", "C:\\other.mdb", "T"}}},
                             drive.root() / "main.mdb");
    list("main.mdb");
    const std::string bytes = readFile(other);
    const std::set<std::string> before = namesIn(drive.root());
    exportThroughMenu("Linked", {QString::fromStdString(other.string()), 0});
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains("it is a file of the database being exported")) << messages.texts[0].toStdString();
    EXPECT_EQ(readFile(other), bytes);
    EXPECT_EQ(namesIn(drive.root()), before);
}

// "Table design…" on a real file: the table's fields, its foreign-key index and the relationships
// it takes part in, read through the menu; a table whose definition cannot be read is a message.
TEST_F(ExportTable, TableDesignShowsTheRealTablesDesign)
{
    drive.copy("jet4/jackcess-indexTestV2000.mdb", "index.mdb");
    list("index.mdb");
    QMenu* menu = rightClick("Table1");
    ASSERT_NE(menu, nullptr);
    menu->actions().value(1)->trigger();
    const QList<TableDesignDialog*> dialogs = form->findChildren<TableDesignDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    const TableDesignDialog* dialog = dialogs[0];
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(messages.texts, QStringList{});

    QStringList fields, indexes, relationships;
    for (int i = 0; i < dialog->fields->topLevelItemCount(); ++i)
        fields << dialog->fields->topLevelItem(i)->text(0);
    for (int i = 0; i < dialog->indexes->topLevelItemCount(); ++i)
        indexes << dialog->indexes->topLevelItem(i)->text(0);
    for (int i = 0; i < dialog->relationships->topLevelItemCount(); ++i)
        relationships << dialog->relationships->topLevelItem(i)->text(0);
    EXPECT_TRUE(fields.contains("otherfk1")) << fields.join(", ").toStdString();
    EXPECT_TRUE(indexes.contains("Table2Table1")) << indexes.join(", ").toStdString();
    EXPECT_EQ(relationships, (QStringList{"Table2Table1", "Table3Table1"}));
}

} // namespace
} // namespace kova::app
