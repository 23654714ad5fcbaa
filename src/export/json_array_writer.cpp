/*
 * Writes all records as one JSON array; first_ chooses between bracket and comma, and end must
 * come last to close it.
 */
#include "export/json_array_writer.h"

namespace kova::exporting {

void JsonArrayWriter::begin(Output&)
{
}

void JsonArrayWriter::record(Output& out, const std::vector<dao::Variant>& values)
{
    out.text += first_ ? "[\n" : ",\n";
    first_ = false;
    objects_.append(out.text, values);
    out.written();
}

void JsonArrayWriter::end(Output& out)
{
    // With first_ still set no record has opened the array, so both brackets are written here.
    out.text += first_ ? "[]\n" : "\n]\n";
    out.written();
}

} // namespace kova::exporting
