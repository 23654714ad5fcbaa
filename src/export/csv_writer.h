#pragma once
// CSV as RFC 4180: UTF-8, a header row of the field names, CR LF after every row, a field that
// holds a comma, a quote, a CR or an LF in quotes with its quotes doubled.
//
// Values: Null is an empty field and an empty text `""`, so the two stay apart; Yes/No true or
// false; numbers with every digit they hold (exact_text.h); dates in ISO 8601; binary in
// lower-case hex (a zero-length value `""`); GUIDs "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
// Complex fields as the record viewer lays them out (jet::complexText: "notes.txt (3 bytes);
// ...", "value1; value4"), each value inside written as above.

#include "export/record_writer.h"

#include <string>
#include <vector>

namespace kova::exporting {

class CsvWriter : public RecordWriter {
public:
    explicit CsvWriter(const std::vector<dao::FieldDef>& fields);
    void begin(Output& out) override;
    void record(Output& out, const std::vector<dao::Variant>& values) override;

private:
    std::string header_;
};

} // namespace kova::exporting
