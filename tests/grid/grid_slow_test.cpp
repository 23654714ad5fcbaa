// The table grid over a generated table of a million records: it opens and shows its last record
// without reading the table (pages read counted on the grid's own handle), and a sort over it
// can be cancelled.

#include "generated_file.h"
#include "grid_window.h"

#include <QHeaderView>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace kova::grid {
namespace {

using generator::ColumnKind;

class MillionRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file = new generator::test::GeneratedFile(
            {{{.name = "Big",
               .columns = {{"Id", ColumnKind::Long, 50, true}, {"Name", ColumnKind::Text, 12}, {"Amount", ColumnKind::Double}},
               .rows = kRecords,
               .seed = 5}}});
    }
    static void TearDownTestSuite()
    {
        delete file;
        file = nullptr;
    }
    static constexpr std::uint64_t kRecords = 1000000;
    static inline generator::test::GeneratedFile* file = nullptr;
};

TEST_F(MillionRecords, OpensAndShowsTheLastRecordWithoutReadingTheTable)
{
    auto window = test::openGrid(file->path(), "Big", false);
    GridView* view = window->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The view is given a window of the table's places; its own scroll bar covers them all.
    EXPECT_EQ(window->model()->rowCount(), RecordModel::kWindowRows);
    EXPECT_EQ(window->model()->places(), static_cast<std::int64_t>(kRecords));
    EXPECT_EQ(view->placeBar()->maximum() + view->placeBar()->pageStep(), static_cast<int>(kRecords));
    const std::uint64_t opened = window->model()->reader().pagesRead();

    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    // The move is made at once; the records it brings into view are read as the view paints them.
    view->viewport()->repaint();
    const QModelIndex current = view->currentIndex();
    // Ctrl+End: the last record's last field.
    EXPECT_EQ(view->currentPlace(), static_cast<std::int64_t>(kRecords) - 1);
    EXPECT_EQ(view->placeBar()->value(), view->placeBar()->maximum());
    EXPECT_EQ(current.column(), 2);
    EXPECT_EQ(current.siblingAtColumn(0).data().toString(), "1000000");
    // The table has some 10,000 data pages; the grid's handle read a few at its start and end.
    const std::uint64_t read = window->model()->reader().pagesRead();
    EXPECT_LE(opened, 40u);
    EXPECT_LE(read, 80u);

    // Once counted (on a handle of its own), the rows are numbered for certain; the middle of the
    // table reads a page run from the nearer end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model()->counted(); }, 120000));
    EXPECT_EQ(window->model()->count(), static_cast<std::int64_t>(kRecords));
    EXPECT_EQ(window->model()->headerData(view->currentIndex().row(), Qt::Vertical, Qt::DisplayRole).toString(),
              "1000000");
    EXPECT_EQ(view->currentPlace(), static_cast<std::int64_t>(kRecords) - 1);
    // Up and down across the window's edges, and the scroll bar to the middle.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->currentPlace(), 0);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_PageDown);
    const std::int64_t paged = view->currentPlace();
    EXPECT_GT(paged, 3);
    view->placeBar()->setValue(600000);
    EXPECT_EQ(window->model()->headerData(view->verticalScrollBar()->value(), Qt::Vertical, Qt::DisplayRole).toString(),
              "600001");
    EXPECT_EQ(window->model()->index(view->verticalScrollBar()->value(), 0).data().toString(), "600001");
    ASSERT_TRUE(window->goToRecord(400000));
    EXPECT_EQ(view->currentIndex().siblingAtColumn(0).data().toString(), "400000");
}

TEST_F(MillionRecords, ASortCanBeCancelledAndThenRunsToTheEnd)
{
    auto window = test::openGrid(file->path(), "Big");
    ASSERT_TRUE(window->model()->counted());
    window->sortBy(2);
    ASSERT_TRUE(window->work().running());
    QProgressDialog* progress = window->work().progress();
    ASSERT_NE(progress, nullptr);
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    ASSERT_TRUE(test::waitForWork(*window));
    EXPECT_FALSE(window->model()->sorted());
    EXPECT_EQ(window->statusBar()->currentMessage(), "The sort was cancelled.");
    EXPECT_EQ(window->model()->index(0, 0).data().toString(), "1");

    window->sortBy(2);
    ASSERT_TRUE(test::waitForWork(*window));
    ASSERT_TRUE(window->model()->sorted());
    double last = -1e308;
    for (const int place : {0, 1, 2, 499999, 500000, 999998, 999999}) {
        const int row = window->model()->placeRow(place);
        const double amount = window->model()->index(row, 2).data().toString().toDouble();
        EXPECT_LE(last, amount) << place;
        last = amount;
    }
}

} // namespace
} // namespace kova::grid
