#pragma once
// The records of one table as a table model, one row per record, one column per field: a view
// over a TableReader that reads only the rows asked for (those on screen) and keeps the texts of
// the last kCachedRecords records read, so that a table of any size costs the same memory.
//
// Until the table has been counted (setCount, from a count on another thread), the model has as
// many rows as the table's definition says, and reads the first half of them from the start and
// the second half back from the last record: the end of the table is on screen at once, and its
// row numbers are marked as not yet certain ("≈"). Once the count is known every row is a record
// of known number; the rows past the middle are still read from the end, which costs fewer pages.
//
// Sorted (setOrder), place r shows the record that the order names in its place r.
//
// A view keeps some bytes for each of its rows, set up one by one when the rows come: a view over
// ten million rows took seconds to open. So the model gives its views a window of at most
// kWindowRows consecutive places of the table (its "rows"), from place base() on, and moves the
// window (placeRow) when a place outside it is wanted; the grid window's own scroll bar covers
// the whole table.

#include "grid/table_reader.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kova::grid {

class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Takes `reader` over; reads no record yet.
    explicit RecordModel(std::unique_ptr<TableReader> reader, QObject* parent = nullptr);

    static constexpr std::size_t kCachedRecords = 2048;
    // The most places the grid shows: table positions are kept in an int, as a scroll bar's
    // are. A larger table shows its first records this far.
    static constexpr std::int64_t kMaxRows = 1'000'000'000;
    // The most rows a view is given at once.
    static constexpr std::int64_t kWindowRows = 20'000;
    // Records read at once from the start of the table: a screenful.
    static constexpr int kReadAhead = 64;
    // The role of a cell's whole text (the display role gives it on one line, cut).
    static constexpr int WholeTextRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    TableReader& reader() { return *reader_; }
    const std::vector<dao::FieldDef>& fields() const { return reader_->fields(); }

    // The exact number of records, once counted: the rows become exactly the records.
    void setCount(std::int64_t count);
    bool counted() const { return counted_; }
    // The records of the table: the count once counted, else the definition's count.
    std::int64_t count() const { return records_; }

    // Shows the records in `order` (record indexes, each once; from a sort); an empty order
    // goes back to the table's own order. Only once counted.
    void setOrder(std::vector<std::uint32_t> order);
    bool sorted() const { return !order_.empty(); }

    // The places of the table the grid shows (its records, at most kMaxRows), and the first
    // place in the views' window.
    std::int64_t places() const { return rows_; }
    std::int64_t base() const { return base_; }
    // The view row of place `place`, the window moved so that it holds it (with room around it
    // where there is); -1 for a place outside the table.
    int placeRow(std::int64_t place);

    // The record index that view row `row` shows, or nothing while it is not certain (not counted).
    std::optional<std::int64_t> recordAt(int row) const;
    // The view row that shows record `record` (once counted), the window moved to it; -1 when
    // there is none.
    int rowOf(std::int64_t record);

signals:
    // A record could not be read; its cells say so, and `reason` says why.
    void readFailed(const QString& reason);
    // The views' window has moved by `shift` places (placeRow).
    void windowMoved(std::int64_t shift);

private:
    // Where a row's record is: `n` from the start, or `n` back from the last record.
    struct Place {
        bool fromEnd;
        std::int64_t n;
        std::int64_t key() const { return fromEnd ? -(n + 1) : n; }
    };
    Place placeOf(std::int64_t place) const;
    std::optional<std::int64_t> recordAtPlace(std::int64_t place) const;
    const std::vector<QString>* texts(std::int64_t place) const;
    int windowRows() const { return static_cast<int>(std::min(rows_, kWindowRows)); }
    void keep(std::int64_t key, std::vector<QString> texts) const;
    std::vector<QString> textsOf(const std::vector<dao::Variant>& values) const;

    std::unique_ptr<TableReader> reader_;
    std::int64_t records_ = 0; // the table's records, as far as known
    std::int64_t rows_ = 0;    // the places shown: the records, at most kMaxRows
    std::int64_t base_ = 0;    // the first place of the views' window
    bool counted_ = false;
    std::vector<std::uint32_t> order_;

    // Whole texts of the records read last, by Place::key, oldest first in keys_.
    mutable std::unordered_map<std::int64_t, std::vector<QString>> cache_;
    mutable std::deque<std::int64_t> keys_;
};

} // namespace kova::grid
