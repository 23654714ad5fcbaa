// The table grid on generated tables, on the offscreen platform: the cells as the record viewer
// writes the values, go-to, find, copy and sort; and "Browse table…" in the table list's menu.

#include "app/form1.h"
#include "grid/cell_text.h"
#include "grid/sort_order.h"
#include "grid_window.h"
#include "crafted_files.h"
#include "generator.h"
#include "support/limits.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "support/scratch_drive.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include <sys/resource.h>

namespace kova::grid {
namespace {

using generator::ColumnKind;
namespace fs = std::filesystem;

// Ids 1..n in record order; names from a few choices with upper and lower case; amounts.
generator::TableDescription people(std::uint64_t rows)
{
    // The tests look for the rows they need with expected(), so the table has to contain all these
    // kinds of value: a name that looks like markup, a note of two lines, Null, both Yes/No values
    // and a picture. The names mix upper and lower case because a plain character comparison would
    // put "Bert" before "anna".
    return {.name = "People",
            .columns = {{"Id", ColumnKind::Long, 50, true},
                        {"Name", ColumnKind::Text, 20, false, std::nullopt, {"anna", "Bert", "carl", "Dora", "<b>x</b>"}},
                        {"Amount", ColumnKind::Currency},
                        {"Paid", ColumnKind::YesNo},
                        {"Notes", ColumnKind::Memo, 50, false, std::nullopt, {"one\r\ntwo", "plain"}},
                        {"Picture", ColumnKind::Ole}},
            .rows = rows,
            .seed = 3,
            .nullRate = 0.1};
}

// Writes the generated table to a file, opens it in a grid and then compares what the grid shows
// with what the generator says it wrote. A test starts after the records are counted, so row
// numbers and the total are already certain.
class Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = folder / "people.mdb";
        generator::writeDatabase({{table}}, file);
        window = test::openGrid(file, "People");
        // This is in SetUp and not in a constructor because an ASSERT returns from its function,
        // which a constructor does not allow. When it fails, the test body is not run.
        ASSERT_TRUE(window->model()->counted());
    }
    // The row is the model's row. In table order it equals the record's zero-based number; after a
    // sort it does not.
    QString cell(int row, int column, int role = Qt::DisplayRole)
    {
        return window->model()->index(row, column).data(role).toString();
    }
    // The record counts from 0. Null becomes an empty string, as the grid shows it, so this cannot
    // tell Null from an empty text.
    QString expected(std::uint64_t record, std::size_t column)
    {
        return QString::fromStdString(generator::expectedText(table, record, column).value_or(""));
    }

    // The order matters at the end: the window is destroyed first, before the folder that holds
    // its open file.
    generator::TableDescription table = people(500);
    kova::test::ScratchFolder folder;
    fs::path file;
    std::unique_ptr<GridWindow> window;
};

TEST_F(Grid, ShowsEveryRecordInOrderWithItsFieldsAndTypes)
{
    RecordModel* model = window->model();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("People \u2014 people.mdb"));
    EXPECT_EQ(model->rowCount(), 500);
    ASSERT_EQ(model->columnCount(), 6);
    const QStringList names{"Id", "Name", "Amount", "Paid", "Notes", "Picture"};
    const QStringList types{"Long Integer", "Short Text", "Currency", "Yes/No", "Long Text", "OLE Object"};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), names[c]);
        EXPECT_TRUE(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().contains(types[c]))
            << model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().toStdString();
    }
    // Rows from the start, the middle and the end: the records in order, numbered from 1.
    for (const int row : {0, 1, 248, 249, 250, 251, 499}) {
        SCOPED_TRACE(row);
        // Rows count from 0 and the row headers from 1, so row 499 is headed "500".
        EXPECT_EQ(model->headerData(row, Qt::Vertical, Qt::DisplayRole).toString(), QString::number(row + 1));
        EXPECT_EQ(cell(row, 0), expected(row, 0));
        EXPECT_EQ(cell(row, 1), expected(row, 1));
    }
    // The role gives a set of flags; the mask picks out the right-alignment bit and ignores the
    // vertical alignment.
    EXPECT_EQ(model->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
}

TEST_F(Grid, WritesValuesOnOneLineAndWholeInTheTooltipAndPane)
{
    // emplace keeps the first row it gets for a key and ignores later ones, so every kind ends up
    // with its earliest row.
    std::map<QString, int> seen; // a row of each kind of value
    for (int row = 0; row < 500; ++row) {
        const QString notes = expected(row, 4), amount = expected(row, 2);
        if (notes.contains('\n'))
            seen.emplace("memo", row);
        if (expected(row, 1) == "<b>x</b>")
            seen.emplace("markup", row);
        if (!expected(row, 5).isEmpty())
            seen.emplace("ole", row);
        if (amount.isEmpty())
            seen.emplace("null", row);
        if (expected(row, 3) == "true")
            seen.emplace("yes", row);
        if (expected(row, 3) == "false")
            seen.emplace("no", row);
    }
    // All six kinds must be there before the lookups below, because operator[] would quietly add a
    // missing key with row 0.
    ASSERT_EQ(seen.size(), 6u);
    const int memo = seen["memo"];
    // The CR LF pair turns into a single mark in the cell, while WholeTextRole still gives the
    // value with its line break.
    EXPECT_EQ(cell(memo, 4), QString::fromUtf8("one\u23CEtwo"));
    EXPECT_EQ(cell(memo, 4, RecordModel::WholeTextRole), "one\r\ntwo");
    // The tooltip is the value as plain text, whatever it looks like.
    const int markup = seen["markup"];
    EXPECT_EQ(cell(markup, 1), "<b>x</b>");
    // The characters are escaped because Qt would otherwise take the tooltip for rich text and
    // show a bold x.
    EXPECT_TRUE(cell(markup, 1, Qt::ToolTipRole).contains("&lt;b&gt;x&lt;/b&gt;")) << cell(markup, 1, Qt::ToolTipRole).toStdString();
    // Binary as its size; Yes/No and numbers as the record viewer writes them; Null empty.
    const int ole = seen["ole"];
    // The expected text writes a byte as two characters, so half its length is the size: 8
    // characters make "(4 bytes)".
    EXPECT_EQ(cell(ole, 5), QString("(%1 bytes)").arg(expected(ole, 5).size() / 2));
    EXPECT_EQ(cell(seen["yes"], 3), "-1");
    EXPECT_EQ(cell(seen["no"], 3), "0");
    EXPECT_EQ(cell(seen["null"], 2), "");
    // The pane under the grid shows the current cell whole.
    window->view()->setCurrentIndex(window->model()->index(memo, 4));
    // QPlainTextEdit gives its line breaks back as a single LF, whatever the value had.
    EXPECT_EQ(window->detail()->toPlainText(), "one\ntwo");
}

TEST(GridCellText, LongValuesAreCutAndLineBreaksMarked)
{
    // CR, LF and CR LF each become one mark, so two pairs give two marks and not four. A text of
    // exactly kCellLength characters stays whole; with one more it is cut back to kCellLength and
    // gets an ellipsis on top.
    const struct {
        QString whole;
        QString cell;
    } cases[] = {
        {"a\rb\nc\r\nd", QString::fromUtf8("a\u23CEb\u23CEc\u23CEd")},
        {"\r\n\r\n", QString::fromUtf8("\u23CE\u23CE")},
        {QString(kCellLength, 'x'), QString(kCellLength, 'x')},
        {QString(kCellLength + 1, 'x'), QString(kCellLength, 'x') + QChar(u'\u2026')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellText(c.whole), c.cell) << c.whole.toStdString();
    // Here every character is replaced on its own: the tab gives one blank, and CR LF gives two,
    // not one.
    EXPECT_EQ(tabSafeText("a\tb\r\nc"), "a b  c");
}

TEST_F(Grid, GoesToARecordByNumber)
{
    std::int64_t offered = 0;
    // Stands in for the dialog, which would wait for a user. It notes the count it is offered and
    // answers with record 321, which is row 320.
    window->askRecordNumber = [&](QWidget*, std::int64_t count) {
        offered = count;
        return std::optional<std::int64_t>(321);
    };
    QTest::keyClick(window->view(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(offered, 500);
    EXPECT_EQ(window->view()->currentIndex().row(), 320);
    EXPECT_EQ(window->view()->currentIndex().data().toString(), "321");
    // Numbers outside the table move nothing.
    for (const std::int64_t number : {0, -1, 501})
        EXPECT_FALSE(window->goToRecord(number)) << number;
    // The refused numbers, one of them just past the last record, left the current row alone.
    EXPECT_EQ(window->view()->currentIndex().row(), 320);
}

TEST_F(Grid, FindsTheNextRecordInTheCurrentFieldOrInAny)
{
    // The first records after record 10 whose name holds "DOR" (any case), and whose notes hold "two".
    int dora = -1, two = -1;
    // Starts at row 10 because the search below begins after the current row 9. The first match
    // from there on is what the grid has to find.
    for (int row = 10; row < 500 && (dora < 0 || two < 0); ++row) {
        if (dora < 0 && expected(row, 1) == "Dora")
            dora = row;
        if (two < 0 && (expected(row, 4).contains("two") || expected(row, 1).contains("two")))
            two = row;
    }
    ASSERT_GE(dora, 0);
    ASSERT_GE(two, 0);
    // The column matters as well as the row: Ctrl+F searches the field of the current cell, here
    // Name, and passes that field's name to the question.
    window->view()->setCurrentIndex(window->model()->index(9, 1));
    QStringList asked;
    window->askText = [&](QWidget*, const QString& where) {
        asked << where;
        return std::optional<QString>("DOR");
    };
    QTest::keyClick(window->view(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(test::waitForWork(*window));
    EXPECT_EQ(asked, QStringList{"the field Name"});
    EXPECT_EQ(window->view()->currentIndex().row(), dora);
    EXPECT_EQ(window->view()->currentIndex().column(), 1);

    // F3 finds the next one after it.
    int next = dora + 1;
    // Works out the next match independently of the grid. It stops at 500 when there is none.
    while (next < 500 && expected(next, 1) != "Dora")
        ++next;
    QTest::keyClick(window->view(), Qt::Key_F3);
    ASSERT_TRUE(test::waitForWork(*window));
    // Without a further match the current row is expected to stay at dora.
    EXPECT_EQ(window->view()->currentIndex().row(), next < 500 ? next : dora);

    // Every field: the notes of a record hold "two".
    window->view()->setCurrentIndex(window->model()->index(9, 0));
    window->askText = [](QWidget*, const QString&) { return std::optional<QString>("TWO"); };
    // With Shift the search covers all fields, so it finds the text in Notes although the current
    // cell is in Id.
    QTest::keyClick(window->view(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(test::waitForWork(*window));
    EXPECT_EQ(window->view()->currentIndex().row(), two);

    // A text no record holds leaves the current record and says so.
    window->findText("no such text", -1);
    ASSERT_TRUE(test::waitForWork(*window));
    EXPECT_EQ(window->view()->currentIndex().row(), two);
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("No record after record")) << window->statusBar()->currentMessage().toStdString();
}

TEST_F(Grid, CopiesACellWholeAndSelectionsAsTabSeparatedText)
{
    int memo = 0;
    // There is no upper limit here; the loop relies on the table having a note of two lines.
    while (!expected(memo, 4).contains('\n'))
        ++memo;
    QTableView* view = window->view();
    view->setCurrentIndex(window->model()->index(memo, 4));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one\r\ntwo");

    // Two rows by two columns: tab-separated, line breaks inside a value as blanks.
    QItemSelectionModel* selection = view->selectionModel();
    // A block of two rows by the columns Paid and Notes, starting at the row with the two-line
    // note.
    selection->select(QItemSelection(window->model()->index(memo, 3), window->model()->index(memo + 1, 4)),
                      QItemSelectionModel::ClearAndSelect);
    window->copySelection();
    // Each row ends in a line feed, the last one too. The first note is known, and its CR LF
    // becomes two blanks; the one in the next row can be anything and goes through tabSafeText.
    const QString want = QString("%1\t%2\n%3\t%4\n")
                             .arg(cell(memo, 3), "one  two", cell(memo + 1, 3), tabSafeText(expected(memo + 1, 4)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), want);

    // Whole columns: a header row first.
    view->clearSelection();
    view->selectColumn(0);
    window->copySelection();
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    // A header, 500 records, and the empty piece that split gives after the last line feed make
    // 502.
    ASSERT_EQ(lines.size(), 502);
    EXPECT_EQ(lines[0], "Id");
    EXPECT_EQ(lines[1], "1");
    EXPECT_EQ(lines[500], "500");
}

TEST_F(Grid, SortsByAColumnAndBack)
{
    // Ascending by name: Null first, then case-folded order; equal names in record order.
    window->view()->setCurrentIndex(window->model()->index(0, 0));
    // Emits the header's signal directly, which has the effect of a click without needing mouse
    // coordinates. The sort runs in the background, so the result is checked after waitForWork.
    window->view()->horizontalHeader()->sectionClicked(1);
    ASSERT_TRUE(test::waitForWork(*window));
    ASSERT_TRUE(window->model()->sorted());
    QStringList names;
    std::vector<int> ids;
    for (int row = 0; row < 500; ++row) {
        names << cell(row, 1);
        // recordAt counts from 0 and the Ids from 1, so adding 1 gives the Id. A row without a
        // record would come out as 0, which no record has.
        ids.push_back(static_cast<int>(window->model()->recordAt(row).value_or(-1)) + 1);
    }
    QStringList sortedNames = names;
    // A stable sort leaves a list alone that is already in order, so the comparison below shows
    // that the grid's order is right. Null shows as an empty string and comes first.
    std::stable_sort(sortedNames.begin(), sortedNames.end(),
                     [](const QString& a, const QString& b) { return a.toCaseFolded() < b.toCaseFolded(); });
    EXPECT_EQ(names, sortedNames);
    // Neighbours with the same name, apart from case, must keep their record order, so their Ids
    // have to rise.
    for (int row = 1; row < 500; ++row)
        if (names[row].compare(names[row - 1], Qt::CaseInsensitive) == 0) {
            EXPECT_LT(ids[row - 1], ids[row]) << row;
        }
    // The row numbers are the records' own; the current record is still current.
    EXPECT_EQ(window->model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString::number(ids[0]));
    // Record 0 was current before the sort; the current cell has moved to whichever row that
    // record is in now.
    EXPECT_EQ(window->model()->recordAt(window->view()->currentIndex().row()), 0);

    // Again: descending, Null last.
    window->view()->horizontalHeader()->sectionClicked(1);
    ASSERT_TRUE(test::waitForWork(*window));
    // The second click on the same header reverses the order, so the first row now holds the
    // largest name.
    EXPECT_EQ(cell(0, 1).toCaseFolded(), sortedNames.last().toCaseFolded());
    EXPECT_EQ(cell(499, 1), "");

    // Numbers sort as numbers.
    window->sortBy(2);
    ASSERT_TRUE(test::waitForWork(*window));
    // Lower than the amounts can be, so that the first one passes.
    double last = -1e300;
    for (int row = 0; row < 500; ++row) {
        if (cell(row, 2).isEmpty())
            continue;
        const double amount = cell(row, 2).toDouble();
        EXPECT_LE(last, amount) << row;
        last = amount;
    }

    // Going back to table order needs no wait; row 41 is record 42 again at once.
    window->tableOrder();
    EXPECT_FALSE(window->model()->sorted());
    EXPECT_EQ(cell(41, 0), "42");
}

TEST_F(Grid, ASortOverTheMemoryBoundIsRefused)
{
    TableReader reader(file, "People");
    std::atomic<bool> cancelled{false};
    std::atomic<std::int64_t> done{0}, total{0};
    const SortResult refused = sortOrder(reader, 1, false, cancelled, done, total, 1000);
    EXPECT_TRUE(refused.order.empty());
    EXPECT_EQ(refused.refusal, "Sorting this table would take more than 0 MB of memory, the bound for its file "
                               "(16 MB and four times the file's size).");
    const SortResult sorted = sortOrder(reader, 1, false, cancelled, done, total);
    EXPECT_EQ(sorted.order.size(), 500u);
    EXPECT_TRUE(sorted.refusal.isEmpty());
    EXPECT_EQ(sortMemory(0), std::size_t{16} << 20);
    EXPECT_EQ(sortMemory(std::uint64_t{1} << 30), (std::size_t{16} << 20) + (std::size_t{4} << 30));
}

long peakKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Records whose memos all point to one value of 64 characters, each of three bytes in UTF-8:
// every record of 25 bytes costs a key of 192 bytes, some eight times the file. The sort stops
// and says so once its keys would take more than 16 MB and four times the file's size (with a
// bound of a fixed 256 MB, a 16 MB file took 200 MB), its own memory measured in a child under a
// CPU limit; the same table in a file twice as large fits and sorts (in table order: the keys are
// all the same).
TEST(GridSort, KeysThatRecordsShareThroughLongValuesAreBoundByTheFile)
{
    kova::test::ScratchFolder folder;
    const struct {
        std::uint64_t bytes;
        std::uint64_t spare; // file bytes that do not hold records
        bool refused;
    } cases[] = {{std::uint64_t{6} << 20, 0, true}, {std::uint64_t{6} << 20, std::uint64_t{6} << 20, false}};
    for (const auto& c : cases) {
        const fs::path file = folder / "shared.mdb";
        crafted::writeCrafted(crafted::Kind::SharedShortMemo, c.bytes, file);
        fs::resize_file(file, fs::file_size(file) + c.spare);
        const std::size_t bound = sortMemory(fs::file_size(file));
        const bool refused = c.refused;
        EXPECT_TRUE(kova::test::withinLimits(60, kova::test::kAnyMemory, [&] {
            TableReader reader(file, "memos");
            std::atomic<bool> cancelled{false};
            std::atomic<std::int64_t> done{0}, total{0};
            const std::int64_t count = reader.count();
            const long before = peakKb();
            const SortResult result = sortOrder(reader, 1, false, cancelled, done, total);
            const std::uint64_t grown = static_cast<std::uint64_t>(peakKb() - before) << 10;
            const QString message = QStringLiteral("Sorting this table would take more than %1 MB of memory, the bound "
                                                   "for its file (16 MB and four times the file's size).")
                                        .arg(bound >> 20);
            bool ok = refused ? result.refusal == message && result.order.empty()
                              : result.refusal.isEmpty() && result.order.size() == static_cast<std::size_t>(count);
            for (std::size_t i = 0; ok && i < result.order.size(); ++i)
                ok = result.order[i] == i;
#ifndef KOVA_ASAN
            ok = ok && grown <= bound + (std::uint64_t{4} << 20);
#endif
            if (!ok)
                std::fprintf(stderr, "%lld records, grown %llu bytes, bound %zu: %s\n", static_cast<long long>(count),
                             static_cast<unsigned long long>(grown), bound, result.refusal.toUtf8().constData());
            return ok && count > 200000;
        })) << c.bytes << " + " << c.spare;
    }
}

// "Browse table…" in the table list's menu, reached by its letter, opens a grid on a handle of
// its own; several may be open; closing the main window closes them.
TEST(BrowseTable, TheMenuEntryOpensGridsThatGoWithTheMainWindow)
{
    kova::test::ScratchDrive drive;
    generator::writeDatabase({{people(20), {.name = "Other", .columns = {{"N", ColumnKind::Long}}, .rows = 3}}},
                             drive.root() / "b.mdb");
    kova::test::MessageRecorder messages;
    kova::test::OpenDialogRecorder dialog;
    auto form = std::make_unique<app::Form1>(QString(), messages, dialog);
    form->show();
    form->Text2->setText("C:\\b.mdb");
    form->KOVA_TABLES();
    ASSERT_GT(form->List2->count(), 1);

    for (const QString table : {"People", "Other"}) {
        // Entries are matched by how they end, and exactly one has to match.
        const QList<QListWidgetItem*> found = form->List2->findItems(table, Qt::MatchEndsWith);
        ASSERT_EQ(found.size(), 1);
        form->List2->setCurrentItem(found[0]);
        // A context menu event from the keyboard, which goes with the current item set above; the
        // empty points are therefore no obstacle.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QCoreApplication::sendEvent(form->List2, &key);
        QMenu* menu = form->exportAction->menu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // B is the letter that reaches the browse entry. The short wait after it lets pending
        // events run before the next table is chosen.
        QTest::keyClick(menu, Qt::Key_B);
        QTest::qWait(1);
    }
    // The grids are children of the form, which ties their lifetime to it, and yet windows of
    // their own, as the checks below confirm.
    const QList<GridWindow*> grids = form->findChildren<GridWindow*>();
    ASSERT_EQ(grids.size(), 2);
    EXPECT_EQ(messages.texts, QStringList{});
    QStringList titles;
    for (GridWindow* grid : grids) {
        EXPECT_TRUE(grid->isVisible());
        EXPECT_TRUE(grid->isWindow());
        titles << grid->windowTitle();
    }
    // Sorted because the order of the children is not what is being tested.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QString::fromUtf8("Other \u2014 b.mdb"), QString::fromUtf8("People \u2014 b.mdb")}));
    // Both counts are let finish first, so that the closing below does not meet one still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grids[0]->model()->counted() && grids[1]->model()->counted(); }, 60000));

    // A QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<GridWindow> first = grids[0], second = grids[1];
    form->close();
    // Objects given to deleteLater go when their deferred event is handled, so those events are
    // sent here by hand. The form is still held by its unique_ptr, which shows that closing it is
    // enough to delete the grids.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

} // namespace
} // namespace kova::grid
