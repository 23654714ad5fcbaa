#include "viewer/record_text.h"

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

} // namespace

RecordText recordText(const std::vector<dao::FieldDef>& fields, dao::DataControl& data, double recordNumber)
{
    dao::Recordset& records = data.recordset();
    RecordText result;
    result.empty = records.bof() && records.eof();
    if (!result.empty) {
        result.count = dao::countRecords(records);
        result.scrollMaximum = result.count < 32768 ? static_cast<int>(result.count) : 32767;
        double r = 1;
        if (recordNumber > 1) {
            r = std::min(recordNumber, static_cast<double>(result.count));
            // A fraction moves by the nearest whole number of records, halves to even, as the
            // original platform converted numbers (std::nearbyint in the default rounding mode).
            records.move(static_cast<std::int64_t>(std::nearbyint(r - 1)));
        }
        result.recordNumber = numberText(r);
        result.heading = "Field Names       Record#" + signedNumberText(r) + " of Table:" + data.recordSource;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (result.empty) {
            result.lines.push_back(fields[i].name);
        } else {
            const dao::Field field = records.field(static_cast<int>(i));
            result.lines.push_back(paddedName(field.sourceField) + valueText(field.type, field.value));
        }
        if (i > 0)
            result.text += "\r\n";
        result.text += result.lines.back();
    }
    return result;
}

} // namespace kova::viewer
