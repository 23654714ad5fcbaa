#pragma once
// A value as a conversion stores it: one of the storage classes that SQL databases share (Null,
// a 64-bit integer, a double, text, bytes), in a form that keeps every digit of the Access value.
//
//   Yes/No                 1 or 0
//   Byte, Integer, Long, Large Number   the integer
//   Single, Double         the double (a Single widened exactly); NaN as the text "nan",
//                          which SQL databases do not keep as a number; -0 as 0, since
//                          SQLite keeps a whole REAL as an integer and loses the zero's sign
//   Currency               exact decimal text with four digits after the point: "3.5000"
//   Decimal                exact decimal text with its scale's digits: "-12.340"
//   Date/Time              ISO 8601 text: "1899-12-30T00:00:00", ".mmm" with milliseconds
//   Date/Time Extended     ISO 8601 text with all seven digits of its ticks when it has any
//   GUID                   text in braces: "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"
//   Text, Memo             the text (UTF-8)
//   Binary, OLE object     the bytes
//   attachments, multi-value fields, append-only histories: their JSON text as kova-export
//                          writes it in JSON Lines

#include "platform/jet/value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kova::convert {

struct StoredValue {
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes; // Text and Blob: the value's, or `own`'s
    std::string own;        // text made from the value; kept between values to reuse its memory
};

// Sets `out` to the stored form of `value`; `out.bytes` may point into `value`, which must then
// outlive the use of `out`.
void storeValue(const jet::Value& value, StoredValue& out);

} // namespace kova::convert
