#include "viewer/record_text.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/record_count.h"
#include "viewer/value_text.h"

#include <algorithm>
#include <cmath>

namespace kova::viewer {
namespace {

constexpr std::size_t kNameWidth = 20;

// `name` padded with blanks and cut to kNameWidth characters (UTF-8 code points, not bytes).
std::string paddedName(const std::string& name)
{
    const std::string padded = name + std::string(kNameWidth, ' ');
    std::size_t characters = 0;
    for (std::size_t i = 0; i < padded.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(padded[i]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == kNameWidth)
            return padded.substr(0, i);
    }
    return padded;
}

// The record text of record `recordNumber` of a table of `count` records (`empty` when it has
// none): `seek` makes the record at a 0-based position current (the first one, or the one asked
// for when the number is above 1), `field` gives a field of it.
template <typename Seek, typename FieldOf>
RecordText buildText(const std::vector<dao::FieldDef>& fields, bool empty, std::int64_t count, const std::string& table,
                     double recordNumber, const Seek& seek, const FieldOf& field)
{
    RecordText result;
    result.empty = empty;
    if (!result.empty) {
        result.count = count;
        result.scrollMaximum = result.count < 32768 ? static_cast<int>(result.count) : 32767;
        double r = 1;
        if (recordNumber > 1)
            r = std::min(recordNumber, static_cast<double>(result.count));
        // A fraction moves by the nearest whole number of records, halves to even, as the
        // original platform converted numbers (std::nearbyint in the default rounding mode).
        seek(static_cast<std::int64_t>(std::nearbyint(r - 1)));
        result.recordNumber = numberText(r);
        result.heading = "Field Names       Record#" + signedNumberText(r) + " of Table:" + table;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (result.empty) {
            result.lines.push_back(fields[i].name);
        } else {
            const dao::Field value = field(i);
            result.lines.push_back(paddedName(value.sourceField) + valueText(value.type, value.value));
        }
        if (i > 0)
            result.text += "\r\n";
        result.text += result.lines.back();
    }
    return result;
}

} // namespace

RecordText recordText(const std::vector<dao::FieldDef>& fields, dao::DataControl& data, double recordNumber)
{
    dao::Recordset& records = data.recordset();
    const bool empty = records.bof() && records.eof();
    return buildText(
        fields, empty, empty ? 0 : dao::countRecords(records), data.recordSource, recordNumber,
        [&](std::int64_t position) {
            if (recordNumber > 1)
                records.move(position);
        },
        [&](std::size_t i) { return records.field(static_cast<int>(i)); });
}

RecordText salvagedRecordText(SalvagedTables& tables, const std::string& table, double recordNumber)
{
    const SalvagedTables::Table* found = tables.find(table);
    if (!found)
        throw dao::DaoError(dao::kItemNotFound, "The salvage found no table named '" + table + "'.");
    const auto count = static_cast<std::int64_t>(found->account.read);
    const std::vector<dao::Variant>* values = nullptr;
    return buildText(
        found->fields, count == 0, count, table, recordNumber,
        [&](std::int64_t position) {
            values = tables.record(table, position);
            if (!values || values->size() != found->fields.size())
                throw dao::DaoError(dao::kNoCurrentRecord, "The record can no longer be read: the file changed.");
        },
        [&](std::size_t i) {
            const dao::FieldDef& def = found->fields[i];
            return dao::Field{def.type, (*values)[i], def.name};
        });
}

} // namespace kova::viewer
