#pragma once
// One JSON document: an array of the records, each an object as JSON Lines writes it
// (json_lines_writer.h), one a line between the brackets; an empty table is `[]`.

#include "export/json_lines_writer.h"
#include "export/record_writer.h"

#include <vector>

namespace kova::exporting {

class JsonArrayWriter : public RecordWriter {
public:
    explicit JsonArrayWriter(const std::vector<dao::FieldDef>& fields) : objects_(fields) {}
    void begin(Output& out) override;
    void record(Output& out, const std::vector<dao::Variant>& values) override;
    void end(Output& out) override;

private:
    JsonObjects objects_;
    bool first_ = true;
};

} // namespace kova::exporting
