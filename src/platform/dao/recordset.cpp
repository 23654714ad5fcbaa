#include "platform/dao/recordset.h"

#include "platform/dao/dao_error.h"

namespace kova::dao {
namespace {

DaoError noCurrentRecord()
{
    return DaoError(kNoCurrentRecord, "No current record.");
}

} // namespace

Recordset::Recordset(TableSource source, std::vector<FieldDef> fields)
try : source_(std::move(source)), cursor_(source_.database->cursor(*source_.table)), fields_(std::move(fields))
{
    moveTo(0);
    bof_ = eof_;
} catch (const jet::Error& e) {
    throw fromEngine(e);
}

void Recordset::moveTo(std::int64_t position)
{
    values_.reset();
    position_ = position;
    bof_ = position < 0;
    try {
        eof_ = !bof_ && !cursor_.seek(static_cast<std::uint64_t>(position));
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
    if (eof_)
        position_ = recordCount();
}

std::int64_t Recordset::recordCount()
{
    if (!count_) {
        try {
            count_ = static_cast<std::int64_t>(cursor_.count());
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
        try {
            if (!cursor_.seek(static_cast<std::uint64_t>(position_)))
                throw noCurrentRecord();
            values_ = source_.database->values(*source_.table, cursor_.row());
        } catch (const jet::Error& e) {
            throw fromEngine(e);
        }
    }
    return *values_;
}

Field Recordset::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw DaoError(kItemNotFound, "Item not found in this collection.");
    const auto i = static_cast<std::size_t>(index);
    return Field{fields_[i].type, currentValues()[i], fields_[i].name};
}

} // namespace kova::dao
