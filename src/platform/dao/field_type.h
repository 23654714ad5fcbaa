#pragma once
// The engine's field type codes (Field.Type) for the column types stored in a file.

#include "platform/jet/database.h"

namespace kova::dao {

enum FieldType {
    kBoolean = 1, kByte = 2, kInteger = 3, kLong = 4, kCurrency = 5, kSingle = 6, kDouble = 7,
    kDate = 8, kBinary = 9, kText = 10, kLongBinary = 11, kMemo = 12, kGuid = 15, kBigInt = 16,
    kDecimal = 20, kDateTimeExtended = 26, kAttachment = 101, kComplexByte = 102, kComplexInteger = 103, kComplexLong = 104,
    kComplexSingle = 105, kComplexDouble = 106, kComplexGuid = 107, kComplexDecimal = 108,
    kComplexText = 109,
};

// The type code of column `index` of `table`. A calculated column has the type of its result;
// a complex column the code of its kind; a type this engine does not know reads as Binary.
int fieldType(const jet::TableInfo& table, std::size_t index);

} // namespace kova::dao
