/*
 * Reads exported text back into values that tests can compare: JSON with one object per line, CSV,
 * and base64, with hex as a form for bytes. The readers accept only the compact form, so a stray
 * space between JSON tokens or a row ending in a bare LF counts as an error. Errors are reported
 * as GoogleTest failures in the running test, and parseJsonLines and parseCsv then return the
 * records read so far. parseJsonLines cuts the text at each LF and gives every line to a new
 * JsonLine, a recursive parser whose methods share one position in the line.
 */
#include "exported_records.h"

#include <gtest/gtest.h>

namespace kova::exporting::test {
namespace {

// Picks the length by the size of the code, then puts six bits in each following byte: 0xE9
// becomes C3 A9, 0x20AC becomes E2 82 AC, and 0x1F600 becomes F0 9F 98 80.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads one line once: at_ only moves forward and is never set back. The line is a view, so its
// text must outlive the parser.
class JsonLine {
public:
    explicit JsonLine(std::string_view line) : line_(line) {}

    // Keys and values are pushed in pairs, so the two lists match by index and keep the order of
    // the line, repeated keys included. After a false result the record may hold the members read
    // before the error. Text after the closing brace is an error too.
    bool parse(JsonRecord& record)
    {
        if (!take('{'))
            return false;
        if (take('}'))
            return at_ == line_.size();
        // A comma leads back to string(), which needs an opening quote, so {"a":1,} is refused.
        do {
            JsonValue key{};
            if (!string(key) || !take(':'))
                return false;
            JsonValue value{};
            // this-> is needed because the local variable hides the method of the same name.
            if (!this->value(value))
                return false;
            record.keys.push_back(key.text);
            record.values.push_back(value);
        } while (take(','));
        return take('}') && at_ == line_.size();
    }

private:
    // Moves on only when the character matches, so callers can try one after another. Nothing here
    // skips white space.
    bool take(char c)
    {
        if (at_ < line_.size() && line_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // Does not look at what follows the word: in nullx the x is left for the caller, which wants a
    // comma or a closing bracket there and fails.
    bool literal(std::string_view word, JsonValue::Kind kind, JsonValue& value)
    {
        if (line_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        value = {kind, std::string(word)};
        return true;
    }

    // The first character decides the kind. nan and inf are refused: n has to begin null, and i is
    // no character of a number.
    bool value(JsonValue& value)
    {
        if (at_ >= line_.size())
            return false;
        const char c = line_[at_];
        if (c == '"')
            return string(value);
        if (c == 'n')
            return literal("null", JsonValue::Null, value);
        if (c == 't')
            return literal("true", JsonValue::Boolean, value);
        if (c == 'f')
            return literal("false", JsonValue::Boolean, value);
        if (c == '[' || c == '{')
            return nested(value);
        const std::size_t end = line_.find_first_not_of("-+0123456789.eE", at_);
        if (end == at_)
            return false;
        // The number stays text, so that a test can compare its digits: 3.5000 keeps its zeros.
        value = {JsonValue::Number, std::string(line_.substr(at_, end - at_))};
        at_ = end == std::string_view::npos ? line_.size() : end;
        return true;
    }

    // An array or an object, checked element by element; its text kept as it is.
    bool nested(JsonValue& value)
    {
        // The start is remembered because the elements are parsed only to check them and move at_
        // on; the result is the raw piece of the line, with the escapes in its strings left
        // undecoded.
        const std::size_t start = at_;
        const bool object = take('{');
        if (!object && !take('['))
            return false;
        const char close = object ? '}' : ']';
        if (!take(close)) {
            do {
                JsonValue element{};
                if (object && (!string(element) || !take(':')))
                    return false;
                if (!this->value(element))
                    return false;
            } while (take(','));
            if (!take(close))
                return false;
        }
        value = {JsonValue::Nested, std::string(line_.substr(start, at_ - start))};
        return true;
    }

    // The first digit is the highest: 00e9 gives 0xE9.
    std::uint32_t hex4()
    {
        std::uint32_t code = 0;
        for (int i = 0; i < 4 && at_ < line_.size(); ++i)
            code = code * 16 + static_cast<std::uint32_t>(std::stoi(std::string(1, line_[at_++]), nullptr, 16));
        return code;
    }

    bool string(JsonValue& value)
    {
        if (!take('"'))
            return false;
        value = {JsonValue::String, {}};
        while (at_ < line_.size()) {
            const char c = line_[at_++];
            if (c == '"')
                return true;
            // Control characters must be escaped in JSON. The cast matters where char is signed:
            // the bytes of UTF-8 text from 0x80 up would be negative there and be refused as well.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                value.text += c;
                continue;
            }
            if (at_ >= line_.size())
                return false;
            switch (const char e = line_[at_++]) {
            case 'n': value.text += '\n'; break;
            case 'r': value.text += '\r'; break;
            case 't': value.text += '\t'; break;
            case 'b': value.text += '\b'; break;
            case 'f': value.text += '\f'; break;
            case '/': case '\\': case '"': value.text += e; break;
            case 'u': {
                std::uint32_t code = hex4();
                if (code >= 0xD800 && code < 0xDC00 && take('\\') && take('u'))
                    code = 0x10000 + ((code - 0xD800) << 10) + (hex4() - 0xDC00);
                appendUtf8(value.text, code);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    std::string_view line_;
    std::size_t at_ = 0;
};

} // namespace

// Each line has to be one object, so an empty line is an error as well. A last line without LF is
// reported but still parsed, and the first line that does not parse ends the reading.
std::vector<JsonRecord> parseJsonLines(std::string_view text)
{
    std::vector<JsonRecord> records;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        EXPECT_NE(end, std::string_view::npos) << "the last line has no LF";
        JsonRecord record;
        if (!JsonLine(text.substr(0, end)).parse(record)) {
            // At most 200 characters of the line go into the message, also when end is npos.
            ADD_FAILURE() << "not a JSON object: " << text.substr(0, std::min<std::size_t>(end, 200));
            break;
        }
        records.push_back(std::move(record));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return records;
}

// Rows end in CR LF, the last one too. The quoted flag keeps "" apart from a field with nothing in
// it, as both have empty text. Rows may differ in length here; comparing them is left to the test.
std::vector<std::vector<CsvField>> parseCsv(std::string_view text)
{
    std::vector<std::vector<CsvField>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        std::vector<CsvField> row;
        for (;;) {
            CsvField field{{}, false};
            if (text[at] == '"') {
                field.quoted = true;
                // Inside quotes, commas and line breaks are plain text and two quotes stand for
                // one: "a""b" gives a"b. The loop stops on the closing quote, and the ++at after
                // it steps over that.
                for (++at;; ++at) {
                    if (at >= text.size()) {
                        ADD_FAILURE() << "a quoted field does not end";
                        return rows;
                    }
                    if (text[at] == '"') {
                        if (at + 1 < text.size() && text[at + 1] == '"')
                            ++at;
                        else
                            break;
                    }
                    field.text += text[at];
                }
                ++at;
            } else {
                // A quote also stops an unquoted field, so a"b ends after a and then fails the
                // check for CR LF below.
                const std::size_t end = text.find_first_of(",\r\n\"", at);
                field.text = text.substr(at, end - at);
                at = end == std::string_view::npos ? text.size() : end;
            }
            row.push_back(std::move(field));
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (text.substr(at, 2) != "\r\n") {
                ADD_FAILURE() << "a row does not end in CR LF at byte " << at;
                return rows;
            }
            at += 2;
            break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::uint8_t> fromBase64(std::string_view text)
{
    constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const std::size_t digit = kDigits.find(c);
        EXPECT_NE(digit, std::string_view::npos) << "not base64: " << c;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        // count is the number of bits not yet given out. For /w== the digits 63 and 48 make 12
        // bits, the upper eight give 0xFF, and the four left over are dropped as padding. Older
        // bits above the byte fall away in the cast.
        if ((count += 6) >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return bytes;
}

// Each byte gives two digits, the high half first, so 0x0A becomes 0a and no leading zero is lost.
std::string toHex(const std::vector<std::uint8_t>& bytes, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

} // namespace kova::exporting::test
