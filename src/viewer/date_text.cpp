#include "viewer/date_text.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace kova::viewer {

// One locale's row. The texts sit in the row itself, not behind pointers, so the table is
// read-only data that the loader need not relocate: a program that writes no date never touches
// it. A text too long for its place does not compile.
struct DatePatterns {
    char name[16];
    char date[24]; // a CLDR pattern: fields of letters, text between single quotes
    char time[56];
    char am[40];   // the text before noon, upper case
    char pm[40];
    char32_t zero; // the locale's digit 0; the other nine follow it
};

namespace {

// Sorted by name.
constexpr DatePatterns kTable[] = {
#include "date_patterns.inc"
};

// Qt's C locale, for "C", "POSIX" and names the table lacks: not CLDR's, but Qt's own.
constexpr DatePatterns kCLocale{"C", "d MMM yyyy", "HH:mm:ss", "AM", "PM", U'0'};
constexpr char kMonthAbbreviations[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const DatePatterns* find(std::string_view name)
{
    const auto before = [](const DatePatterns& row, std::string_view key) { return std::string_view(row.name) < key; };
    const auto* found = std::lower_bound(std::begin(kTable), std::end(kTable), name, before);
    return found != std::end(kTable) && std::string_view(found->name) == name ? found : nullptr;
}

const DatePatterns& patternsOf(std::string_view localeName)
{
    std::string name(localeName.substr(0, localeName.find_first_of(".@")));
    std::replace(name.begin(), name.end(), '-', '_');
    if (name.empty() || name == "C" || name == "POSIX")
        return kCLocale;
    for (;;) { // "sr_Latn_RS", then "sr_Latn", then "sr"
        if (const DatePatterns* row = find(name))
            return *row;
        const std::size_t cut = name.rfind('_');
        if (cut == std::string::npos)
            return kCLocale;
        name.erase(cut);
    }
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// `value` in the locale's digits, `width` digits at least.
void appendNumber(std::string& out, int value, std::size_t width, char32_t zero)
{
    const std::string digits = std::to_string(value);
    for (std::size_t i = digits.size(); i < width; ++i)
        appendUtf8(out, zero);
    for (const char digit : digits)
        appendUtf8(out, zero + char32_t(digit - '0'));
}

struct Fields {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// `pattern` with its fields filled in. The table holds only the fields written here (the
// writer of the table checks that); "MMM" is the C locale's.
std::string formatted(const DatePatterns& locale, std::string_view pattern, const Fields& fields)
{
    std::string out;
    bool quoted = false;
    for (std::size_t at = 0; at < pattern.size();) {
        const char c = pattern[at];
        if (c == '\'') { // "''" is a quote, in quoted text or outside it
            if (at + 1 < pattern.size() && pattern[at + 1] == '\'') {
                out += '\'';
                at += 2;
            } else {
                quoted = !quoted;
                ++at;
            }
            continue;
        }
        if (quoted || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            out += c;
            ++at;
            continue;
        }
        std::size_t run = 1;
        while (at + run < pattern.size() && pattern[at + run] == c)
            ++run;
        at += run;
        switch (c) {
        case 'y': appendNumber(out, fields.year, 4, locale.zero); break;
        case 'M':
            if (run == 3 && fields.month >= 1 && fields.month <= 12)
                out += kMonthAbbreviations[fields.month - 1];
            else
                appendNumber(out, fields.month, run, locale.zero);
            break;
        case 'd': appendNumber(out, fields.day, run, locale.zero); break;
        case 'H': appendNumber(out, fields.hour, run, locale.zero); break;
        case 'h': appendNumber(out, fields.hour % 12 == 0 ? 12 : fields.hour % 12, run, locale.zero); break;
        case 'm': appendNumber(out, fields.minute, run, locale.zero); break;
        case 's': appendNumber(out, fields.second, run, locale.zero); break;
        case 'a': out += fields.hour < 12 ? locale.am : locale.pm; break;
        default: break;
        }
    }
    return out;
}

} // namespace

DateTexts::DateTexts(std::string_view localeName)
    : patterns_(&patternsOf(localeName))
{
}

std::string DateTexts::date(int year, int month, int day) const
{
    Fields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    return formatted(*patterns_, patterns_->date, fields);
}

std::string DateTexts::time(int hour, int minute, int second, int /*millisecond*/) const
{
    Fields fields;
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    return formatted(*patterns_, patterns_->time, fields);
}

const DateTexts& localDateTexts()
{
    static const DateTexts texts = [] {
        for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
            if (const char* value = std::getenv(variable); value && *value)
                return DateTexts(value);
        return DateTexts("C");
    }();
    return texts;
}

} // namespace kova::viewer
