#pragma once
// The text forms of values in the record viewer: the value text of a field in the field text box,
// and the number texts of the heading label and the record number box.
//
// Numbers print as the original platform printed them: up to 15 significant digits (7 for a
// Single), no trailing zeros, and the exponent form ("1E+20", "1.5E-07") where the decimal
// exponent is below -4 or not below the number of digits. The decimal point is always ".".

#include "platform/dao/recordset.h"

#include <string>

namespace kova::viewer {

// The value text of a field of type `type` (Field.Type):
// - when (type & 10) or (type & 12) is not zero: empty for Null, else the plain text of the value;
// - otherwise (Yes/No and BigInt): the signed number text of the value, empty for Null.
// Plain texts: Yes/No -1 or 0; integers as they are; Single, Double and Currency as numbers;
// Decimal exactly, without trailing zeros after the point; Date/Time in the user's locale (the
// short date, with the year in full, and the short time; the date alone at midnight, the time alone
// on the zero date 1899-12-30); GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; Binary and OLE the
// first 32 bytes in hex, then "… (N bytes)" when longer; Text and Memo as stored, in full.
// Complex fields (attachments, multi-value, version history) as complexText writes them, each
// value inside as its plain text.
std::string valueText(int type, const dao::Variant& value);

// The plain text of a number: "2", "2.5", "-0.25", "1E+20". Negative zero prints as "0".
std::string numberText(double value);
// The signed number text: the plain text with a leading blank when the number is not negative.
std::string signedNumberText(double value);

} // namespace kova::viewer
