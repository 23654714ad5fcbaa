#pragma once
// Reading exported records back, keeping every value as written: JSON Lines with the raw text of
// each number, CSV (RFC 4180) with whether each field was quoted.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova::exporting::test {

struct JsonValue {
    enum Kind { Null, Boolean, Number, String, Nested } kind;
    // The raw text of a literal, a number, an array or an object; the decoded UTF-8 of a string.
    std::string text;
};

struct JsonRecord {
    std::vector<std::string> keys;
    std::vector<JsonValue> values;
};

// The records of a JSON Lines text; a line that is not a JSON object fails the test and ends the
// reading. Values that are arrays or objects (complex fields) are checked and kept as text.
std::vector<JsonRecord> parseJsonLines(std::string_view text);

struct CsvField {
    std::string text;
    bool quoted;
};

// The rows of an RFC 4180 text with CR LF after every row; a malformed row fails the test and
// ends the reading.
std::vector<std::vector<CsvField>> parseCsv(std::string_view text);

std::vector<std::uint8_t> fromBase64(std::string_view text);
std::string toHex(const std::vector<std::uint8_t>& bytes, bool upper = false);

} // namespace kova::exporting::test
