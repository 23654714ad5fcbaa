/*
 * Turns a field's numeric type code and its design flags into the wording shown to the user. A
 * fixed table maps plain codes to names; fieldTypeText() first looks for properties that override
 * the plain name and falls back to the table when none applies. Nothing here keeps state or fails
 * on an unknown code.
 */
#include "app/field_type_name.h"

#include "platform/dao/field_type.h"

#include <string>
#include <utility>

namespace kova::app {
namespace {

constexpr std::pair<int, const char*> kNames[] = {
    {dao::kBoolean, "Yes/No"},
    {dao::kByte, "Byte"},
    {dao::kInteger, "Integer"},
    {dao::kLong, "Long Integer"},
    {dao::kCurrency, "Currency"},
    {dao::kSingle, "Single"},
    {dao::kDouble, "Double"},
    {dao::kDate, "Date/Time"},
    {dao::kBinary, "Binary"},
    {dao::kText, "Short Text"},
    {dao::kLongBinary, "OLE Object"},
    {dao::kMemo, "Long Text"},
    {dao::kGuid, "Replication ID"},
    {dao::kBigInt, "Large Number"},
    {dao::kDecimal, "Decimal"},
    {dao::kDateTimeExtended, "Date/Time Extended"},
    {dao::kAttachment, "Attachment"},
    {dao::kComplexByte, "Byte (multiple values)"},
    {dao::kComplexInteger, "Integer (multiple values)"},
    {dao::kComplexLong, "Long Integer (multiple values)"},
    {dao::kComplexSingle, "Single (multiple values)"},
    {dao::kComplexDouble, "Double (multiple values)"},
    {dao::kComplexGuid, "Replication ID (multiple values)"},
    {dao::kComplexDecimal, "Decimal (multiple values)"},
    {dao::kComplexText, "Short Text (multiple values)"},
};

} // namespace

std::string accessTypeName(int type)
{
    for (const auto& [code, name] : kNames)
        if (code == type)
            return name;
    return "Type " + std::to_string(type);
}

std::string fieldTypeText(const dao::FieldDesign& field)
{
    // The checks run from strongest to weakest and the first hit wins: an AutoNumber field never
    // reaches the tests for an expression, a hyperlink or rich text.
    switch (field.autoNumber) {
    case dao::AutoNumber::Increment: return "AutoNumber";
    case dao::AutoNumber::Random: return "AutoNumber (Random)";
    case dao::AutoNumber::ReplicationId: return "AutoNumber (Replication ID)";
    case dao::AutoNumber::None: break;
    }
    // A result type of 0 counts as not given, and the field's own type is used: type kDouble with
    // resultType 0 gives "Calculated (Double)".
    if (!field.expression.empty())
        return "Calculated (" + accessTypeName(field.resultType != 0 ? field.resultType : field.type) + ")";
    if (field.hyperlink)
        return "Hyperlink";
    if (field.richText)
        return "Long Text (Rich Text)";
    return accessTypeName(field.type);
}

} // namespace kova::app
