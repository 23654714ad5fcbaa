#pragma once
// JSON Lines: one JSON object per record and line (LF), the field names as keys in field order.
//
// Values: Null is null; Yes/No true or false; whole numbers, Single, Double, Currency and Decimal
// JSON numbers with every digit they hold (exact_text.h; a huge whole Single or Double in
// exponent form), but NaN and the infinities, which JSON numbers cannot hold, the strings "nan",
// "inf" and "-inf"; dates strings in ISO 8601 (extended dates with all seven fraction digits);
// text strings; binary base64 strings; GUIDs "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". Complex
// fields are arrays: attachments objects {"name", "type", "data" (base64)}, a multi-value field
// its values as above, a version history objects {"text", "modified"}. In strings,
// control characters (C0, DEL and C1), the bidirectional controls and the line and paragraph
// separators (files::hiddenControl) are escaped, and a byte that is not part of well-formed
// UTF-8 becomes U+FFFD, so that every line is valid JSON.

#include "export/record_writer.h"

#include <string>
#include <vector>

namespace kova::exporting {

// A record as one JSON object, keys as exportedNames gives them.
class JsonObjects {
public:
    explicit JsonObjects(const std::vector<dao::FieldDef>& fields);
    void append(std::string& out, const std::vector<dao::Variant>& values) const;

private:
    std::vector<std::string> keys_; // `{"name":` for the first field, `,"name":` for the others
};

class JsonLinesWriter : public RecordWriter {
public:
    explicit JsonLinesWriter(const std::vector<dao::FieldDef>& fields) : objects_(fields) {}
    void begin(Output& out) override;
    void record(Output& out, const std::vector<dao::Variant>& values) override;

private:
    JsonObjects objects_;
};

// `text` as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view text);
// One value as the records' JSON holds it (above).
void appendJsonValue(std::string& out, const dao::Variant& value);

} // namespace kova::exporting
