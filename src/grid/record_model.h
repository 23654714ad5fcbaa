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
// Sorted (setOrder), row r shows the record that the order names in its place r.

#include "grid/table_reader.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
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
    // The most rows the grid shows: a view's rows are placed in int pixels, which this many rows
    // of some 30 pixels still fit. A larger table shows its first records this far.
    static constexpr std::int64_t kMaxRows = 60'000'000;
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

    // The record index that row `row` shows, or nothing while it is not certain (not counted).
    std::optional<std::int64_t> recordAt(int row) const;
    // The row that shows record `record` (once counted); -1 when there is none.
    int rowOf(std::int64_t record) const;

signals:
    // A record could not be read; its cells say so, and `reason` says why.
    void readFailed(const QString& reason);

private:
    // Where a row's record is: `n` from the start, or `n` back from the last record.
    struct Place {
        bool fromEnd;
        std::int64_t n;
        std::int64_t key() const { return fromEnd ? -(n + 1) : n; }
    };
    Place placeOf(int row) const;
    const std::vector<QString>* texts(int row) const;
    void keep(std::int64_t key, std::vector<QString> texts) const;
    std::vector<QString> textsOf(const std::vector<dao::Variant>& values) const;

    std::unique_ptr<TableReader> reader_;
    std::int64_t records_ = 0; // the table's records, as far as known
    std::int64_t rows_ = 0;    // the rows shown: the records, at most kMaxRows
    bool counted_ = false;
    std::vector<std::uint32_t> order_;

    // Whole texts of the records read last, by Place::key, oldest first in keys_.
    mutable std::unordered_map<std::int64_t, std::vector<QString>> cache_;
    mutable std::deque<std::int64_t> keys_;
};

} // namespace kova::grid
