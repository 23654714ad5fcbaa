#pragma once
// "Browse table…": a window with the records of one table in a grid, beside the record viewer.
// Its caption is the table's name and the database's file name. It reads the table through a
// database handle of its own (RecordModel over a TableReader): only the rows on screen are read,
// so a table of any size opens at once and its last record is one Ctrl+End away. The table is
// counted on a thread of its own as the window opens; until then the rows past the middle are
// read back from the end and numbered as not yet certain, and go-to, find and sort wait for it.
//
// Records menu and toolbar: go to a record by number (Ctrl+G); find the next record, from the
// current one, whose value in the current field (Ctrl+F) or in any field (Ctrl+Shift+F) holds a
// text, again with F3; copy (Ctrl+C): a single cell's whole value, or the selected cells as
// tab-separated text, with a header row when whole columns are selected; back to the table's order.
// A click on a field's header sorts by it (again: descending). Finds and sorts read the table on
// a thread of their own, each with a handle of its own, behind a progress dialog with Cancel.
// The pane under the grid shows the current cell's whole value.

#include "app/background_work.h"
#include "grid/grid_view.h"
#include "grid/record_model.h"

#include <QMainWindow>
#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTableView;
class QThread;

namespace kova::grid {

class GridWindow : public QMainWindow {
    Q_OBJECT
public:
    // The most rows that one copy takes: a copy of more says so rather than reading them all.
    static constexpr std::int64_t kCopyRows = RecordModel::kWindowRows;

    // Shows table `table` of the database at native path `database`, read through `reader` (a
    // handle of its own on that table). `parent` is the window that owns it: it goes with it.
    GridWindow(const std::filesystem::path& database, const std::string& table, std::unique_ptr<TableReader> reader,
               QWidget* parent = nullptr);
    ~GridWindow() override;

    GridView* view() const { return view_; }
    RecordModel* model() const { return model_; }
    QPlainTextEdit* detail() const { return detail_; }
    QLabel* status() const { return status_; }
    app::BackgroundWork& work() { return work_; }

    // How the window asks for a record number (1 .. count) and for a text to find; tests put
    // recorders in their place. Nothing means the person cancelled.
    std::function<std::optional<std::int64_t>(QWidget*, std::int64_t count)> askRecordNumber;
    std::function<std::optional<QString>(QWidget*, const QString& where)> askText;

    // Makes record `number` (1-based) current; false when there is none or the table is not
    // counted yet.
    bool goToRecord(std::int64_t number);
    // Starts looking for `text` after the current record, in the current field or (column -1)
    // in every field. Nothing starts while another find or a sort runs, or before the count.
    void findText(const QString& text, int column);
    // Starts sorting by field `column`; descending when it is sorted ascending by it now.
    void sortBy(int column);
    // Back to the table's order.
    void tableOrder();
    // Copies the selection to the clipboard (see above).
    void copySelection();

signals:
    // The count, a find or a sort has ended.
    void counted();
    void workEnded();

private:
    void startCount(const std::filesystem::path& database, const std::string& table);
    void countEnded();
    void askGoTo();
    void askFind(bool everyField);
    void findAgain();
    void showCurrent();
    void say(const QString& text);
    void setBusy(bool busy);

    std::filesystem::path database_;
    std::string table_;
    RecordModel* model_;
    GridView* view_;
    QPlainTextEdit* detail_;
    QLabel* status_;
    QAction* goTo_;
    QAction* find_;
    QAction* findEvery_;
    QAction* findNext_;
    QAction* copy_;
    QAction* tableOrder_;

    // The count on a thread of its own: its result, or the reason it failed.
    QThread* counter_ = nullptr;
    std::atomic<std::int64_t> countResult_{-1};
    std::string countError_;

    // The last find, for F3; and the sort shown (column, descending), -1 for the table's order.
    std::optional<std::pair<QString, int>> lastFind_;
    int sortColumn_ = -1;
    bool sortDescending_ = false;

    // What a find or sort running now reads and gives.
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{0};
    std::function<void()> onWorkEnded_; // what the window does with the result of the running work
    app::BackgroundWork work_;
};

// The caption: the table's name and the database's file name.
QString gridCaption(const std::string& table, const std::filesystem::path& database);

} // namespace kova::grid
