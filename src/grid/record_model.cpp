#include "grid/record_model.h"

#include "app/field_type_name.h"
#include "grid/cell_text.h"
#include "platform/dao/dao_error.h"

#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace kova::grid {
namespace {

// A tooltip shows a value whole up to this many characters; the detail pane shows it all.
constexpr qsizetype kTipLength = 4000;

std::int64_t rowsFor(std::int64_t records)
{
    return std::clamp<std::int64_t>(records, 0, RecordModel::kMaxRows);
}

} // namespace

RecordModel::RecordModel(std::unique_ptr<TableReader> reader, QObject* parent)
    : QAbstractTableModel(parent), reader_(std::move(reader)),
      records_(std::max<std::int64_t>(reader_->storedCount(), 0)), rows_(rowsFor(records_))
{
    // A definition's count past what the grid shows would only number rows that are not there.
    records_ = rows_;
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : windowRows();
}

int RecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fields().size());
}

RecordModel::Place RecordModel::placeOf(std::int64_t place) const
{
    std::int64_t record = place;
    if (!order_.empty())
        record = order_[static_cast<std::size_t>(place)];
    // The half nearer to its end of the table is read from there: fewer pages to walk.
    if (record < records_ / 2)
        return {false, record};
    return {true, records_ - 1 - record};
}

std::optional<std::int64_t> RecordModel::recordAtPlace(std::int64_t place) const
{
    if (place < 0 || place >= rows_)
        return std::nullopt;
    if (!order_.empty())
        return order_[static_cast<std::size_t>(place)];
    if (placeOf(place).fromEnd && !counted_)
        return std::nullopt;
    return place;
}

std::optional<std::int64_t> RecordModel::recordAt(int row) const
{
    if (row < 0 || row >= windowRows())
        return std::nullopt;
    return recordAtPlace(base_ + row);
}

int RecordModel::placeRow(std::int64_t place)
{
    if (place < 0 || place >= rows_)
        return -1;
    const std::int64_t window = windowRows();
    // Room on both sides of the place, so that moving on from it stays in the window a while.
    const std::int64_t margin = window / 4;
    if (place < base_ || place >= base_ + window || (place < base_ + margin && base_ > 0)
        || (place >= base_ + window - margin && base_ + window < rows_)) {
        const std::int64_t base = std::clamp<std::int64_t>(place - window / 2, 0, rows_ - window);
        if (base != base_) {
            // The same number of rows, showing other places: the views keep their geometry.
            const std::int64_t shift = base - base_;
            base_ = base;
            emit dataChanged(index(0, 0), index(static_cast<int>(window) - 1, std::max(columnCount() - 1, 0)));
            emit headerDataChanged(Qt::Vertical, 0, static_cast<int>(window) - 1);
            emit windowMoved(shift);
        }
    }
    return static_cast<int>(place - base_);
}

int RecordModel::rowOf(std::int64_t record)
{
    if (!counted_ || record < 0 || record >= rows_)
        return -1;
    if (order_.empty())
        return placeRow(record);
    const auto it = std::find(order_.begin(), order_.end(), static_cast<std::uint32_t>(record));
    return it == order_.end() ? -1 : placeRow(it - order_.begin());
}

void RecordModel::setCount(std::int64_t count)
{
    beginResetModel();
    records_ = std::max<std::int64_t>(count, 0);
    rows_ = rowsFor(records_);
    base_ = 0;
    counted_ = true;
    order_.clear();
    cache_.clear();
    keys_.clear();
    endResetModel();
}

void RecordModel::setOrder(std::vector<std::uint32_t> order)
{
    if (!counted_ || (!order.empty() && static_cast<std::int64_t>(order.size()) != records_) || records_ > kMaxRows)
        return;
    // The same rows in another order: the views keep their place, columns and selection model.
    emit layoutAboutToBeChanged();
    order_ = std::move(order);
    emit layoutChanged();
    emit dataChanged(index(0, 0), index(windowRows() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, windowRows() - 1);
}

std::vector<QString> RecordModel::textsOf(const std::vector<dao::Variant>& values) const
{
    std::vector<QString> texts;
    texts.reserve(values.size());
    for (std::size_t i = 0; i < values.size() && i < fields().size(); ++i)
        texts.push_back(wholeText(fields()[i].type, values[i]));
    return texts;
}

void RecordModel::keep(std::int64_t key, std::vector<QString> texts) const
{
    if (cache_.size() >= kCachedRecords) {
        cache_.erase(keys_.front());
        keys_.pop_front();
    }
    if (cache_.emplace(key, std::move(texts)).second)
        keys_.push_back(key);
}

const std::vector<QString>* RecordModel::texts(std::int64_t at) const
{
    const Place place = placeOf(at);
    if (auto it = cache_.find(place.key()); it != cache_.end())
        return &it->second;
    try {
        if (place.fromEnd) {
            std::optional<std::vector<dao::Variant>> values = reader_->recordFromEnd(place.n);
            keep(place.key(), values ? textsOf(*values) : std::vector<QString>());
        } else {
            // A screenful from here on at once: a view asks for its rows one after the other.
            std::int64_t at = place.n;
            reader_->readRecords(place.n, [&](std::vector<dao::Variant>& values) {
                keep(at, textsOf(values));
                return ++at < place.n + kReadAhead;
            });
            if (at == place.n)
                keep(place.key(), {});
        }
    } catch (const dao::DaoError& e) {
        const QString reason = QString::fromUtf8(e.what());
        keep(place.key(), {QStringLiteral("(cannot be read: %1)").arg(reason)});
        emit const_cast<RecordModel*>(this)->readFailed(reason);
    }
    auto it = cache_.find(place.key());
    return it == cache_.end() ? nullptr : &it->second;
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= windowRows() || index.column() >= columnCount())
        return {};
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::TextAlignmentRole)
        return isNumberType(fields()[column].type) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != WholeTextRole)
        return {};
    const std::vector<QString>* record = texts(base_ + index.row());
    const QString whole = record && column < record->size() ? (*record)[column] : QString();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(whole);
    case Qt::ToolTipRole:
        if (whole.isEmpty())
            return {};
        // Tooltips take rich text: the value goes in as plain text, whatever it looks like.
        return Qt::convertFromPlainText(whole.size() > kTipLength ? whole.left(kTipLength) + QChar(u'\u2026') : whole,
                                        Qt::WhiteSpaceNormal);
    default:
        return whole;
    }
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        const dao::FieldDef& field = fields()[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole)
            return QString::fromStdString(field.name);
        if (role == Qt::ToolTipRole)
            return Qt::convertFromPlainText(QString::fromStdString(app::accessTypeName(field.type)), Qt::WhiteSpaceNormal);
        return {};
    }
    if (role != Qt::DisplayRole || section < 0 || section >= windowRows())
        return {};
    if (const std::optional<std::int64_t> record = recordAt(section))
        return QString::number(*record + 1);
    // Counted back from the last record of a table not yet counted: the definition's count may be stale.
    return QStringLiteral("\u2248%1").arg(base_ + section + 1);
}

} // namespace kova::grid
