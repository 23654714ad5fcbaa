/*
 * Translates a column's type in the file into the object model's FieldType code. A calculated
 * column is judged by its result type, a complex column by the name of its type table, and the
 * rest by the stored type itself.
 */
#include "platform/dao/field_type.h"

#include <map>

namespace kova::dao {
namespace {

// The jet:: names are the stored codes and the unqualified ones this namespace's FieldType, so
// names spelled alike are still two enumerations: jet::kNumeric becomes kDecimal, 20.
int storedType(std::uint8_t type)
{
    switch (type) {
    case jet::kBoolean: return kBoolean;
    case jet::kByte: return kByte;
    case jet::kInteger: return kInteger;
    case jet::kLong: return kLong;
    case jet::kCurrency: return kCurrency;
    case jet::kSingle: return kSingle;
    case jet::kDouble: return kDouble;
    case jet::kDateTime: return kDate;
    case jet::kExtDateTime: return kDateTimeExtended;
    case jet::kBinary: return kBinary;
    case jet::kText: return kText;
    case jet::kOle: return kLongBinary;
    case jet::kMemo: return kMemo;
    case jet::kGuid: return kGuid;
    case jet::kNumeric: return kDecimal;
    case jet::kBigInt: return kBigInt;
    default: return kBinary;
    }
}

int complexType(const std::string& typeTable)
{
    // Built once, at the first call; names must match exactly, including case.
    static const std::map<std::string, int> kinds = {
        {"MSysComplexType_Attachment", kAttachment}, {"MSysComplexType_UnsignedByte", kComplexByte},
        {"MSysComplexType_Short", kComplexInteger},  {"MSysComplexType_Long", kComplexLong},
        {"MSysComplexType_IEEESingle", kComplexSingle}, {"MSysComplexType_IEEEDouble", kComplexDouble},
        {"MSysComplexType_GUID", kComplexGuid},      {"MSysComplexType_Decimal", kComplexDecimal},
        {"MSysComplexType_Text", kComplexText},
    };
    auto it = kinds.find(typeTable);
    // Other complex columns (the version history of an append-only memo) have no type of their
    // own; their value is the history's entries.
    return it == kinds.end() ? kLong : it->second;
}

} // namespace

int fieldType(const jet::TableInfo& table, std::size_t index)
{
    const jet::Column& column = table.def.columns.at(index);
    // A result type of 0 means none is recorded, and the column then falls through to its own type
    // below.
    if (column.calculated() && table.resultTypes.at(index) != 0)
        return storedType(table.resultTypes[index]);
    if (column.type == jet::kComplex)
        return complexType(table.complexTypes.at(index));
    return storedType(column.type);
}

} // namespace kova::dao
