/*
 * Builds the browse window and runs its three long reads: the count, a find and a sort. Each opens
 * a TableReader inside its thread, while the model reads rows for the screen through another. The
 * constructor turns off the actions that need the count and starts it; countEnded passes the
 * result to the model and turns them on. A find or sort sets onWorkEnded_ and fills a shared Job
 * on its thread; the ended handler then runs the callback, which applies the result to model and
 * view. Records are numbered from 0 inside, from 1 in messages and in goToRecord.
 */
#include "grid/grid_window.h"

#include "grid/cell_text.h"
#include "grid/record_search.h"
#include "grid/sort_order.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <set>

namespace kova::grid {
namespace {

// The progress of work that reads `done` of `total` records, on the dialog's 0..1000 bar.
void showProgress(QProgressDialog& progress, std::int64_t done, std::int64_t total)
{
    // 250 of 2000 records give 125. Multiplying before dividing keeps the thousandths, min() holds
    // the bar at 1000 when more is read than expected, and a total of 0 is kept from the division.
    progress.setValue(total > 0 ? static_cast<int>(std::min<std::int64_t>(done, total) * 1000 / total) : 0);
}

std::optional<std::int64_t> askNumberInDialog(QWidget* window, std::int64_t count)
{
    bool ok = false;
    // The upper bound is held between 1 and INT_MAX, as the dialog takes an int. On Cancel getInt
    // returns its start value, so ok alone tells a cancelled dialog from record 1.
    const int number = QInputDialog::getInt(window, QStringLiteral("Go to record"),
                                            QStringLiteral("Record number (1 to %1):").arg(count), 1, 1,
                                            static_cast<int>(std::clamp<std::int64_t>(count, 1, INT_MAX)), 1, &ok);
    return ok ? std::optional<std::int64_t>(number) : std::nullopt;
}

std::optional<QString> askTextInDialog(QWidget* window, const QString& where)
{
    bool ok = false;
    // The label is plain text whatever the field's name: QInputDialog's label takes rich text.
    QInputDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("Find"));
    dialog.setLabelText(QStringLiteral("Find in %1:").arg(where));
    if (auto* label = dialog.findChild<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    ok = dialog.exec() == QDialog::Accepted;
    if (!ok || dialog.textValue().isEmpty())
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

QString gridCaption(const std::string& table, const std::filesystem::path& database)
{
    // "[*]" in a window title stands for the modified mark; doubled, it is shown as it is.
    QString caption = QString::fromStdString(table) + QStringLiteral(" \u2014 ")
                      + QString::fromStdString(database.filename().string());
    return caption.replace(QStringLiteral("[*]"), QStringLiteral("[[*]]"));
}

// The order of steps counts: the headers are set up, then the model goes in, then currentChanged
// is connected, as the view has no selection model until it has a model. The count starts last,
// when the label and actions that countEnded changes exist.
GridWindow::GridWindow(const std::filesystem::path& database, const std::string& table,
                       std::unique_ptr<TableReader> reader, QWidget* parent)
    : QMainWindow(parent, Qt::Window), askRecordNumber(askNumberInDialog), askText(askTextInDialog),
      database_(database), table_(table)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(gridCaption(table, database));
    model_ = new RecordModel(std::move(reader), this);

    view_ = new GridView;
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    // The headers are set up before they have sections: set afterwards, a section size or mode
    // is applied to each of the table's rows in turn.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setDefaultSectionSize(140);
    view_->setRecordModel(model_);
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);

    detail_ = new QPlainTextEdit;
    detail_->setReadOnly(true);
    detail_->setPlaceholderText(QStringLiteral("The current cell's whole value"));
    auto* grid = new QWidget;
    auto* beside = new QHBoxLayout(grid);
    beside->setContentsMargins(0, 0, 0, 0);
    beside->setSpacing(0);
    beside->addWidget(view_);
    beside->addWidget(view_->placeBar());
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(grid);
    splitter->addWidget(detail_);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    status_ = new QLabel;
    status_->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(status_);

    goTo_ = new QAction(QStringLiteral("&Go to record…"), this);
    goTo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    find_ = new QAction(QStringLiteral("&Find in this field…"), this);
    find_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    findEvery_ = new QAction(QStringLiteral("Find in &every field…"), this);
    findEvery_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    findNext_ = new QAction(QStringLiteral("Find &next"), this);
    findNext_->setShortcut(QKeySequence(Qt::Key_F3));
    copy_ = new QAction(QStringLiteral("&Copy"), this);
    copy_->setShortcut(QKeySequence::Copy);
    tableOrder_ = new QAction(QStringLiteral("&Table order"), this);
    for (QAction* action : {goTo_, find_, findEvery_, findNext_, copy_, tableOrder_})
        action->setShortcutContext(Qt::WindowShortcut);
    QMenu* records = menuBar()->addMenu(QStringLiteral("&Records"));
    records->addActions({goTo_, find_, findEvery_, findNext_});
    records->addSeparator();
    records->addActions({copy_, tableOrder_});
    QToolBar* tools = addToolBar(QStringLiteral("Records"));
    tools->setObjectName(QStringLiteral("records"));
    tools->addActions({goTo_, find_, findEvery_, tableOrder_});
    view_->addActions({copy_, goTo_, find_, findEvery_});

    connect(goTo_, &QAction::triggered, this, &GridWindow::askGoTo);
    connect(find_, &QAction::triggered, this, [this] { askFind(false); });
    connect(findEvery_, &QAction::triggered, this, [this] { askFind(true); });
    connect(findNext_, &QAction::triggered, this, &GridWindow::findAgain);
    connect(copy_, &QAction::triggered, this, &GridWindow::copySelection);
    connect(tableOrder_, &QAction::triggered, this, &GridWindow::tableOrder);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &GridWindow::sortBy);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridWindow::showCurrent);
    connect(&work_, &app::BackgroundWork::ended, this, [this] {
        // Moved out and cleared before it runs, so a result is applied once. The actions are on
        // again before the callback, and workEnded goes out last, when the result is in place.
        const std::function<void()> ended = std::move(onWorkEnded_);
        onWorkEnded_ = nullptr;
        setBusy(false);
        if (ended)
            ended();
        emit workEnded();
    });
    connect(model_, &RecordModel::readFailed, this, [this](const QString& reason) {
        say(QStringLiteral("A record cannot be read: %1").arg(reason));
    });

    setBusy(true);
    status_->setText(QStringLiteral("Counting the records…"));
    resize(900, 600);
    startCount(database, table);
}

GridWindow::~GridWindow()
{
    // counter_ is still set when the window goes before countEnded has run. The thread writes
    // countResult_ and countError_, so it must end before those members are gone.
    if (counter_) {
        counter_->wait();
        delete counter_;
    }
}

void GridWindow::say(const QString& text)
{
    statusBar()->showMessage(text);
}

// Go-to, find and sort need the count; and one find or sort at a time.
void GridWindow::setBusy(bool busy)
{
    // Copy is left out: it works on the rows the model has and needs neither the count nor a free
    // work_.
    for (QAction* action : {goTo_, find_, findEvery_, findNext_, tableOrder_})
        action->setEnabled(!busy);
    view_->horizontalHeader()->setSectionsClickable(!busy);
}

void GridWindow::startCount(const std::filesystem::path& database, const std::string& table)
{
    counter_ = QThread::create([this, database, table] {
        // The reader is opened, used and closed on this thread. If it throws, countResult_ keeps
        // its -1, which countEnded takes for failure; an empty table's 0 is a result.
        try {
            TableReader own(database, table);
            countResult_ = own.count();
        } catch (const std::exception& e) {
            countError_ = e.what();
        }
    });
    connect(counter_, &QThread::finished, this, &GridWindow::countEnded);
    counter_->start();
}

void GridWindow::countEnded()
{
    // finished is emitted while the thread is still winding down, and a QThread must not be
    // deleted while it runs.
    counter_->wait();
    delete counter_;
    counter_ = nullptr;
    // After a failure the actions stay off, since they need the count, but counted() is emitted
    // all the same.
    if (countResult_ < 0) {
        status_->setText(QStringLiteral("The records cannot be counted: %1").arg(QString::fromStdString(countError_)));
        emit counted();
        return;
    }
    // The rows are numbered anew; the cell that was current stays so when it is still a record
    // of known number.
    const QModelIndex current = view_->currentIndex();
    // Record and place are read before setCount, which resets the model and leaves the view
    // without a current cell; after that only the column stored in current is used.
    const std::optional<std::int64_t> record = current.isValid() ? model_->recordAt(current.row()) : std::nullopt;
    const std::int64_t place = view_->currentPlace();
    model_->setCount(countResult_);
    status_->setText(countResult_ > RecordModel::kMaxRows
                         ? QStringLiteral("%1 records; the grid shows the first %2").arg(countResult_).arg(RecordModel::kMaxRows)
                         : QStringLiteral("%1 records").arg(countResult_));
    // A row counted back from the end has no known record yet, so its place is kept, held to the
    // last one: place 80 under a stale count of 100 becomes 59 when there are 60 records. An empty
    // table gives -1, and no cell becomes current.
    const int row = record ? model_->rowOf(*record)
                           : place >= 0 ? model_->placeRow(std::min<std::int64_t>(place, model_->places() - 1)) : -1;
    if (row >= 0) {
        view_->setCurrentIndex(model_->index(row, current.column()));
        view_->scrollTo(view_->currentIndex());
    }
    setBusy(false);
    emit counted();
}

void GridWindow::showCurrent()
{
    const QModelIndex current = view_->currentIndex();
    detail_->setPlainText(current.isValid() ? current.data(RecordModel::WholeTextRole).toString() : QString());
}

bool GridWindow::goToRecord(std::int64_t number)
{
    if (!model_->counted() || number < 1 || number > model_->places())
        return false;
    // The number names a record, not a row: rowOf finds where a sort has put it and moves the
    // window there if needed, so the index is made afterwards. With the order 2, 0, 1, number 1 is
    // record 0 and stands in row 1.
    const int row = model_->rowOf(number - 1);
    if (row < 0)
        return false;
    const QModelIndex target = model_->index(row, std::max(view_->currentIndex().column(), 0));
    view_->setCurrentIndex(target);
    view_->scrollTo(target, QAbstractItemView::PositionAtCenter);
    return true;
}

void GridWindow::askGoTo()
{
    if (!model_->counted() || model_->places() == 0)
        return;
    if (const std::optional<std::int64_t> number = askRecordNumber(this, model_->places()))
        goToRecord(*number);
}

void GridWindow::askFind(bool everyField)
{
    const int column = everyField ? -1 : std::max(view_->currentIndex().column(), 0);
    // The name lookup below needs a field at column, which is 0 when no cell is current.
    if (model_->columnCount() == 0)
        return;
    const QString where = everyField ? QStringLiteral("every field")
                                     : QStringLiteral("the field %1").arg(QString::fromStdString(model_->fields()[column].name));
    if (const std::optional<QString> text = askText(this, where))
        findText(*text, column);
}

void GridWindow::findAgain()
{
    // The search starts after the current record, which a hit shown in the grid has made the found
    // one, so repeating it goes on to the next.
    if (lastFind_)
        findText(lastFind_->first, lastFind_->second);
}

void GridWindow::findText(const QString& text, int column)
{
    if (!model_->counted() || work_.running() || text.isEmpty())
        return;
    // Called from findAgain, text refers to the string inside lastFind_. make_pair copies it
    // before the assignment, so text stays valid and unchanged below; clearing lastFind_ first
    // would break that.
    lastFind_ = std::make_pair(text, column);
    const QModelIndex current = view_->currentIndex();
    const std::optional<std::int64_t> record = current.isValid() ? model_->recordAt(current.row()) : std::nullopt;
    struct Job {
        SearchRequest request;
        std::optional<std::int64_t> found;
        std::string error;
    };
    // Shared by the thread's function and the end callback, so it lives as long as either. The
    // thread fills it, and the callback reads it once the work has ended.
    auto job = std::make_shared<Job>();
    job->request = {record.value_or(-1), column, text};
    done_ = 0;
    // after is the current record counted from 0, or -1 to start at the first. With 100 records
    // and number 40 current, after is 39 and 60 remain; with no current cell, 100 do.
    total_ = model_->count() - job->request.after - 1;
    setBusy(true);
    // A search of every field keeps the current column, so a hit changes the record but not the
    // field.
    const int keepColumn = column >= 0 ? column : std::max(current.column(), 0);
    onWorkEnded_ = [this, job, keepColumn] {
        // The hit is tested before the cancel: a record found just as Cancel was pressed is still
        // shown.
        if (!job->error.empty()) {
            say(QStringLiteral("The search stopped: %1").arg(QString::fromStdString(job->error)));
        } else if (job->found) {
            // This is -1 for a record past the rows the grid shows; the message still names it.
            const int row = model_->rowOf(*job->found);
            if (row >= 0) {
                const QModelIndex target = model_->index(row, keepColumn);
                view_->setCurrentIndex(target);
                view_->scrollTo(target, QAbstractItemView::PositionAtCenter);
            }
            say(QStringLiteral("Found in record %1.").arg(*job->found + 1));
        } else if (work_.cancelled()) {
            say(QStringLiteral("The search was cancelled."));
        } else {
            // The typed text goes in last, as a later arg() would fill in a %2 typed in it.
            say(QStringLiteral("No record after record %1 holds \u201C%2\u201D.").arg(job->request.after + 1).arg(job->request.text));
        }
    };
    work_.start(
        this, QStringLiteral("Looking for \u201C%1\u201D…").arg(text),
        [this, job](const std::atomic<bool>& cancelled) {
            try {
                // database_ and table_ are set in the constructor alone, so the thread can read
                // them as they are; done_ is atomic because the progress function reads it
                // meanwhile.
                TableReader own(database_, table_);
                job->found = findRecord(own, job->request, cancelled, done_);
            } catch (const std::exception& e) {
                job->error = e.what();
            }
        },
        [this](QProgressDialog& progress) { showProgress(progress, done_, total_); });
}

void GridWindow::sortBy(int column)
{
    if (!model_->counted() || work_.running() || column < 0 || column >= model_->columnCount())
        return;
    // setOrder ignores an order for a table larger than this, so the sort is refused before the
    // records are read.
    if (model_->count() > RecordModel::kMaxRows) {
        say(QStringLiteral("The grid sorts tables of up to %1 records.").arg(RecordModel::kMaxRows));
        return;
    }
    // The first click on a field sorts ascending, the second descending, the third ascending
    // again; another field starts ascending.
    const bool descending = column == sortColumn_ && !sortDescending_;
    struct Job {
        SortResult result;
        std::string error;
    };
    auto job = std::make_shared<Job>();
    done_ = 0;
    total_ = model_->count();
    setBusy(true);
    onWorkEnded_ = [this, job, column, descending] {
        QHeaderView* header = view_->horizontalHeader();
        if (!job->error.empty()) {
            say(QStringLiteral("The records cannot be sorted: %1").arg(QString::fromStdString(job->error)));
        } else if (!job->result.refusal.isEmpty()) {
            say(job->result.refusal);
        } else if (job->result.order.size() == static_cast<std::size_t>(model_->count()) && !work_.cancelled()) {
            const QModelIndex current = view_->currentIndex();
            // Read before setOrder, after which the same row may show another record; goToRecord
            // then finds the record's new row.
            const std::optional<std::int64_t> record = current.isValid() ? model_->recordAt(current.row()) : std::nullopt;
            // setOrder drops an order of the wrong length without a word. The length test above
            // keeps the indicator and message from telling of a sort that did not happen.
            model_->setOrder(std::move(job->result.order));
            // Set on success alone, so a failed or cancelled sort leaves the direction of the next
            // click as it was.
            sortColumn_ = column;
            sortDescending_ = descending;
            header->setSortIndicatorShown(true);
            header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            if (record)
                goToRecord(*record + 1);
            say(QStringLiteral("Sorted by %1.").arg(QString::fromStdString(model_->fields()[column].name)));
        } else {
            say(QStringLiteral("The sort was cancelled."));
        }
    };
    work_.start(
        this, QStringLiteral("Sorting by %1…").arg(QString::fromStdString(model_->fields()[column].name)),
        [this, job, column, descending](const std::atomic<bool>& cancelled) {
            try {
                TableReader own(database_, table_);
                job->result = sortOrder(own, column, descending, cancelled, done_, total_);
            } catch (const std::exception& e) {
                job->error = e.what();
            }
        },
        [this](QProgressDialog& progress) { showProgress(progress, done_, total_); });
}

void GridWindow::tableOrder()
{
    if (!model_->sorted())
        return;
    const QModelIndex current = view_->currentIndex();
    const std::optional<std::int64_t> record = current.isValid() ? model_->recordAt(current.row()) : std::nullopt;
    model_->setOrder({});
    // -1 matches no column, so sortDescending_ can keep its old value: the next sort is ascending.
    sortColumn_ = -1;
    view_->horizontalHeader()->setSortIndicatorShown(false);
    if (record)
        goToRecord(*record + 1);
}

void GridWindow::copySelection()
{
    // The rows the selection spans, counted from its ranges before any cell is listed: a whole
    // column of a large table is refused at once.
    std::int64_t spanned = 0;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection())
        spanned += range.height();
    if (spanned > kCopyRows) {
        say(QStringLiteral("Select at most %1 records to copy.").arg(kCopyRows));
        return;
    }
    QModelIndexList cells = view_->selectionModel()->selectedIndexes();
    // A move of the window clears the selection but may keep the current cell, which is then what
    // gets copied.
    if (cells.isEmpty() && view_->currentIndex().isValid())
        cells.append(view_->currentIndex());
    if (cells.isEmpty())
        return;
    // A single cell keeps its tabs and line breaks; among several cells they would be read as
    // separators.
    if (cells.size() == 1) {
        QGuiApplication::clipboard()->setText(cells.front().data(RecordModel::WholeTextRole).toString());
        return;
    }
    // The rows and columns that hold a selected cell, in the grid's order; a cell between them
    // that is not selected copies as an empty field.
    std::set<int> rows, columns;
    // With cells (0,0) and (2,2) selected, rows and columns are both {0, 2}: the text has two
    // lines of two fields, and the two cells not in chosen are empty.
    std::set<std::pair<int, int>> chosen;
    for (const QModelIndex& cell : cells) {
        rows.insert(cell.row());
        columns.insert(cell.column());
        chosen.emplace(cell.row(), cell.column());
    }
    QString text;
    // selectedColumns lists the columns whose rows in the view are all selected. One is enough for
    // a header line, which then names each column that holds a selected cell.
    const bool wholeColumns = !view_->selectionModel()->selectedColumns().isEmpty();
    if (wholeColumns && model_->places() > model_->rowCount()) {
        // A column selected in the view is the view's window of the table, not the whole of it.
        say(QStringLiteral("Whole columns are copied from tables of up to %1 records; select the records to copy.")
                .arg(model_->rowCount()));
        return;
    }
    if (wholeColumns) {
        QStringList names;
        for (const int column : columns)
            names.append(tabSafeText(QString::fromStdString(model_->fields()[static_cast<std::size_t>(column)].name)));
        text += names.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    // data() may read records from the table on the window's thread; the kCopyRows test above
    // bounds how many.
    for (const int row : rows) {
        QStringList fields;
        for (const int column : columns)
            fields.append(chosen.count({row, column})
                              ? tabSafeText(model_->index(row, column).data(RecordModel::WholeTextRole).toString())
                              : QString());
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    QGuiApplication::clipboard()->setText(text);
}

} // namespace kova::grid
