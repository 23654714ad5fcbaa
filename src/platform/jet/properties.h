#pragma once
// Property blobs (the catalog's LvProp column): the properties of a table and its columns.
//   "MR2\0" (Jet 4 / ACE, UTF-16 names) or "KKD\0" (Jet 3, code-page names), then chunks:
//   u32 chunk length (with this 6-byte head), u16 chunk type, body.
//   type 0x80: the name list, repeated (u16 byte length, name)
//   type 0x00/0x01: a value block: u32 head length, with a u16-prefixed object name when the
//   head is longer than 6 (empty = the table, else a column); then entries of
//   u16 entry length, u8 flag, u8 data type, u16 name index, u16 value length, value.

#include "platform/jet/bytes.h"
#include "platform/jet/value.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kova::jet {

// The "ResultType" property of each calculated column, by column name. Entries that do not fit
// their chunk end the parse; what was read by then is kept.
std::map<std::string, std::uint8_t> readResultTypes(Bytes blob, std::uint16_t codePage);

struct StoredProperty {
    std::string name;
    std::uint8_t type = 0; // the value's data type, a column type code
    Value value;           // of that type; text in UTF-8, a type without a decoding as Binary
};

// The properties of one object: "" for the table itself, else a column's name.
struct PropertyBlock {
    std::string object;
    std::vector<StoredProperty> properties; // in stored order
};

// Every value block of the blob, in stored order (an object may have more than one). Unlike
// readResultTypes, the whole blob must be sound: raises Damaged for an unknown header, a chunk,
// entry or value that passes its end, a name index past the name list, or a value shorter than
// its type. An empty blob has no blocks.
std::vector<PropertyBlock> readProperties(Bytes blob, std::uint16_t codePage);

} // namespace kova::jet
