/*
 * Keeps two scroll bars in step: the view's hidden one, whose value is a row of the model's
 * window, and bar_, whose value is a place in the table; place = base() + row. Scrolling and
 * keyboard moves ask the model's placeRow for the place, which may move the window and run
 * windowMoved before it returns. syncing_ keeps a bar set by code from being taken for one moved
 * by the user.
 */
#include "grid/grid_view.h"

#include "grid/record_model.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace kova::grid {

GridView::GridView(QWidget* parent) : QTableView(parent), bar_(new QScrollBar(Qt::Vertical))
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    bar_->setFocusPolicy(Qt::NoFocus);
    connect(bar_, &QScrollBar::valueChanged, this, &GridView::barMoved);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &GridView::viewScrolled);
}

void GridView::setRecordModel(RecordModel* model)
{
    // Set before setModel, during which updateGeometries may run; windowMoved needs the selection
    // model that setModel makes.
    model_ = model;
    setModel(model);
    connect(model, &RecordModel::windowMoved, this, &GridView::windowMoved);
    connect(model, &QAbstractItemModel::modelReset, this, &GridView::updateGeometries);
}

std::int64_t GridView::currentPlace() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && model_ ? model_->base() + current.row() : -1;
}

int GridView::pageRows() const
{
    return std::max(1, verticalScrollBar()->pageStep());
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    if (!model_)
        return;
    // Put back as found, not to false: this can run while a scroll or a window move still holds
    // the flag.
    const bool was = syncing_;
    syncing_ = true;
    const int page = pageRows();
    bar_->setPageStep(page);
    bar_->setSingleStep(1);
    // The last value puts the last place at the page's bottom: 1000 places, 30 to a page, give 0
    // to 970.
    bar_->setRange(0, static_cast<int>(std::max<std::int64_t>(model_->places() - page, 0)));
    bar_->setValue(static_cast<int>(model_->base() + verticalScrollBar()->value()));
    syncing_ = was;
}

// The rows now show places `shift` further on: the current cell and the rows on screen follow
// their places.
void GridView::windowMoved(std::int64_t shift)
{
    const bool was = syncing_;
    syncing_ = true;
    const QModelIndex current = currentIndex();
    selectionModel()->clearSelection();
    if (current.isValid()) {
        // If the base goes from 0 to 300, row 400 becomes row 100, while row 50 has left the
        // window and no cell stays current.
        const std::int64_t row = current.row() - shift;
        if (row >= 0 && row < model_->rowCount())
            selectionModel()->setCurrentIndex(model_->index(static_cast<int>(row), current.column()),
                                              QItemSelectionModel::NoUpdate);
        else
            selectionModel()->clearCurrentIndex();
    }
    verticalScrollBar()->setValue(static_cast<int>(verticalScrollBar()->value() - shift));
    syncing_ = was;
}

void GridView::barMoved(int value)
{
    if (syncing_ || !model_)
        return;
    syncing_ = true;
    // The window holds the places on screen, from `value` on.
    const int row = model_->placeRow(value);
    // This may move the window again, so base() is read after both calls. An empty table gives
    // place -1 and row -1, and nothing scrolls.
    const int last = model_->placeRow(std::min<std::int64_t>(value + pageRows(), model_->places() - 1));
    if (row >= 0 && last >= 0)
        verticalScrollBar()->setValue(static_cast<int>(value - model_->base()));
    syncing_ = false;
}

void GridView::viewScrolled(int value)
{
    if (syncing_ || !model_)
        return;
    syncing_ = true;
    // Taken first: a window move shifts the hidden bar's value, so bar_ is then set from the new
    // base and value.
    const std::int64_t place = model_->base() + value;
    // Near an end of the window, with more of the table beyond it: move the window on.
    model_->placeRow(place);
    model_->placeRow(std::min<std::int64_t>(place + pageRows(), model_->places() - 1));
    bar_->setValue(static_cast<int>(model_->base() + verticalScrollBar()->value()));
    syncing_ = false;
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (!model_ || !current.isValid() || model_->places() == 0)
        return QTableView::moveCursor(action, modifiers);
    std::int64_t place = model_->base() + current.row();
    int column = current.column();
    const bool control = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp:
        --place;
        break;
    case MoveDown:
        ++place;
        break;
    case MovePageUp:
        place -= pageRows();
        break;
    case MovePageDown:
        place += pageRows();
        break;
    case MoveHome:
    case MoveEnd:
        if (!control)
            return QTableView::moveCursor(action, modifiers);
        place = action == MoveHome ? 0 : model_->places() - 1;
        column = action == MoveHome ? 0 : model_->columnCount() - 1;
        break;
    default:
        return QTableView::moveCursor(action, modifiers);
    }
    // Page Up from place 10 by 30 rows gives -20, clamped to 0. placeRow comes before index(),
    // since the row counts from the base it may have moved.
    place = std::clamp<std::int64_t>(place, 0, model_->places() - 1);
    const int row = model_->placeRow(place);
    return model_->index(row, column);
}

} // namespace kova::grid
