/*
 * Walks the records of one table with an engine cursor and keeps the current position beside it.
 * Every move goes through moveTo, which sets position, BOF and EOF together and drops the values
 * read before; currentValues reads them again on demand. The bulk reads borrow the same cursor, so
 * they put it back on the current record when they finish. Engine errors leave as DaoError.
 */
#include "platform/dao/recordset.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/table_source.h"
#include "platform/jet/table_cursor.h"

namespace kova::dao {
namespace {

DaoError noCurrentRecord()
{
    return DaoError(kNoCurrentRecord, "No current record.");
}

} // namespace

struct Recordset::Reading {
    // The cursor is made from the member source, not the argument, so source must stay declared
    // before it.
    explicit Reading(const TableSource& from) : source(from), cursor(source.database->cursor(*source.table)) {}
    TableSource source;
    jet::TableCursor cursor;
};

Recordset::Recordset(const TableSource& source, std::vector<FieldDef> fields) : fields_(std::move(fields))
{
    try {
        reading_ = std::make_unique<Reading>(source);
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
    moveTo(0);
    // On an empty table moveTo(0) sets EOF alone; this sets BOF as well, and leaves it clear when
    // there is a first record.
    bof_ = eof_;
}

Recordset::~Recordset() = default;

// Takes any position: a negative one becomes -1 at BOF without touching the cursor, one past the
// last record sets EOF.
void Recordset::moveTo(std::int64_t position)
{
    values_.reset();
    position_ = position;
    bof_ = position < 0;
    try {
        eof_ = !bof_ && !reading_->cursor.seek(static_cast<std::uint64_t>(position));
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
    if (bof_)
        position_ = -1;
}

void Recordset::moveFirst()
{
    moveTo(0);
    if (eof_)
        throw noCurrentRecord();
}

void Recordset::moveLast()
{
    const std::int64_t n = recordCount();
    if (n == 0)
        throw noCurrentRecord();
    moveTo(n - 1);
}

void Recordset::move(std::int64_t records)
{
    if (records == 0 && (bof_ || eof_))
        throw noCurrentRecord();
    if ((records > 0 && eof_) || (records < 0 && bof_))
        throw noCurrentRecord();
    moveTo(position_ + records);
    // Past the end the position becomes the count, so that moving back counts from there: with 10
    // records, move(5) from 7 seeks 12, fails and leaves 10, and move(-1) then reaches 9, the last
    // record.
    if (eof_)
        position_ = recordCount();
}

std::int64_t Recordset::recordCount()
{
    if (!count_) {
        try {
            count_ = static_cast<std::int64_t>(reading_->cursor.count());
        } catch (const jet::Error& e) {
            throw fromEngine(e);
        }
    }
    return *count_;
}

const std::vector<Variant>& Recordset::currentValues()
{
    if (bof_ || eof_)
        throw noCurrentRecord();
    if (!values_) {
        // Returning false stops the read after this one record, whose values are moved, not
        // copied.
        readRecords(position_, [this](std::vector<Variant>& values) {
            values_ = std::move(values);
            return false;
        });
        if (!values_)
            throw noCurrentRecord();
    }
    return *values_;
}

std::int64_t Recordset::readRecords(std::int64_t first, const RecordTaker& take)
{
    if (first < 0)
        return 0;
    // The cursor moves through the records, then back to the current one, so that moving on
    // from it reads from where it is.
    jet::TableCursor& cursor = reading_->cursor;
    const TableSource& source = reading_->source;
    std::int64_t read = 0;
    try {
        for (auto i = static_cast<std::uint64_t>(first); cursor.seek(i); ++i) {
            // Counted before take is asked, so the record on which it stops is included in the
            // result.
            ++read;
            std::vector<Variant> values = source.database->values(*source.table, cursor.row());
            if (!take(values))
                break;
        }
        if (!bof_ && !eof_)
            cursor.seek(static_cast<std::uint64_t>(position_));
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
    return read;
}

std::optional<std::vector<Variant>> Recordset::readRecordFromEnd(std::int64_t back)
{
    if (back < 0)
        return std::nullopt;
    jet::TableCursor& cursor = reading_->cursor;
    const TableSource& source = reading_->source;
    std::optional<std::vector<Variant>> values;
    try {
        if (cursor.seekFromEnd(static_cast<std::uint64_t>(back)))
            values = source.database->values(*source.table, cursor.row());
        // At BOF or EOF there is no current record to return to.
        if (!bof_ && !eof_)
            cursor.seek(static_cast<std::uint64_t>(position_));
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
    return values;
}

std::int64_t Recordset::storedCount() const
{
    return reading_->source.table->def.storedRowCount;
}

Field Recordset::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw DaoError(kItemNotFound, "Item not found in this collection.");
    const auto i = static_cast<std::size_t>(index);
    return Field{fields_[i].type, currentValues()[i], fields_[i].name};
}

} // namespace kova::dao
