#pragma once
// The grid's table view over a RecordModel, whose rows are a window on the table's places: a
// scroll bar of its own covers every place, and moving with the keyboard (arrows, Page Up/Down,
// Ctrl+Home, Ctrl+End) goes on past the window's ends, which the model moves as needed. The view's
// own vertical scroll bar, which covers the window only, is not shown. When the window moves, the
// current cell stays on its record and the selection, which named rows of the window, is cleared.

#include <QTableView>

#include <cstdint>

class QScrollBar;

namespace kova::grid {

class RecordModel;

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    // Shows `model`; the view keeps no other model.
    void setRecordModel(RecordModel* model);
    // The scroll bar over every place of the table, to be laid out beside the view.
    QScrollBar* placeBar() const { return bar_; }
    // The place of the current cell's row, or -1.
    std::int64_t currentPlace() const;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    void windowMoved(std::int64_t shift);
    void barMoved(int value);
    void viewScrolled(int value);
    int pageRows() const;

    RecordModel* model_ = nullptr;
    QScrollBar* bar_;
    bool syncing_ = false;
};

} // namespace kova::grid
