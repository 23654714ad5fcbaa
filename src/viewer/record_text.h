#pragma once
// What the record viewer shows for one record of a table: the text of the field text box and the
// texts of the top row (record count box, record number box, heading label, scroll bar maximum).
// Both the viewer window and kova-list build it here.

#include "platform/dao/data_control.h"
#include "platform/dao/table_def.h"
#include "viewer/salvaged_tables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova::viewer {

struct RecordText {
    // One line per field, joined by CR LF, none after the last: the source-field name padded with
    // blanks and cut to 20 characters, then the value text; for an empty table the field name alone.
    std::string text;
    // The same lines, one per field, apart: a value may hold line breaks of its own.
    std::vector<std::string> lines;
    // The table has no records: the record number box, heading and scroll bar keep what they held,
    // and `recordNumber` and `scrollMaximum` are not set.
    bool empty = false;
    std::int64_t count = 0;
    // The record number box: "1", or the plain text of the requested number when it is above 1.
    std::string recordNumber;
    // The heading label: the record number as a signed number text, and the table name.
    std::string heading;
    // The scroll bar's maximum: the count, at most 32767.
    int scrollMaximum = 0;
};

// The record text for record `recordNumber` of the table that `data` has just been refreshed on
// (its record source is the table name). `fields` are the fields of the table definition in the
// database of the last listing, which name the lines; the values come from `data`'s record set.
// A number up to 1 shows record 1; one above the count is cut to the count; a fraction moves to
// the nearest record, halves to the even one. Raises DaoError when the record set fails.
RecordText recordText(const std::vector<dao::FieldDef>& fields, dao::DataControl& data, double recordNumber);

// The same for table `table` of a salvage read's tables, its records those the salvage found.
// Raises DaoError when the salvage found no such table or the record cannot be read again.
RecordText salvagedRecordText(SalvagedTables& tables, const std::string& table, double recordNumber);

} // namespace kova::viewer
