// Writes the table of the locales' date and time patterns that date_text.cpp formats with, from
// ICU's copy of the Unicode CLDR data, the data Qt's locales come from too. Run once at build
// time, so that no program loads ICU: a listing starts as fast as before.
//
//   kova-write-date-patterns OUTPUT
//
// For every locale ICU has, and for each "language_territory" name of a locale with a script
// ("zh_CN" for zh_Hans_CN, as the C library names them), one row: the short date and short time
// patterns of the Gregorian calendar, the texts before and after noon, the locale's zero digit.
// The patterns are rewritten as Qt rewrites CLDR's:
//   - a year field of any width becomes "yyyy", the year in full with four digits at least
//     (two digits cannot tell 1874 from 1974, and stored dates run from the year 1);
//   - the narrow no-break space (U+202F) that CLDR 42 puts before "AM" and "PM" becomes a
//     plain space, as in the CLDR data of Qt 6.4;
//   - the flexible day period "B" is written as the text before or after noon;
//   - the texts before and after noon are upper case, as Qt's "AP" writes them.
// A pattern with any other field than year, month, day, hour, minute, second and the day's half
// stops the build: date_text.cpp would not know how to write it.

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uclean.h>
#include <unicode/unistr.h>

#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct Row {
    std::string date, time, am, pm;
    UChar32 zero;
};

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    return text.toUTF8String(out);
}

void check(UErrorCode status, const std::string& what)
{
    if (U_FAILURE(status))
        throw std::runtime_error(what + ": " + u_errorName(status));
}

// `pattern` rewritten as described at the top; throws for a field date_text.cpp cannot write.
std::string rewritten(const icu::UnicodeString& pattern, const std::string& locale)
{
    icu::UnicodeString out;
    bool quoted = false;
    for (int32_t at = 0; at < pattern.length();) {
        const UChar c = pattern[at];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++at;
            continue;
        }
        const bool field = !quoted && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
        if (!field) {
            out += c == 0x202F ? UChar(u' ') : c;
            ++at;
            continue;
        }
        int32_t run = 1;
        while (at + run < pattern.length() && pattern[at + run] == c)
            ++run;
        if (c == u'y')
            out += u"yyyy";
        else if (c == u'B' || c == u'a')
            out += u'a';
        else if (icu::UnicodeString(u"dMHhms").indexOf(c) >= 0 && run <= 2)
            out.append(pattern, at, run);
        else
            throw std::runtime_error("the pattern \"" + utf8(pattern) + "\" of " + locale + " has a field that "
                                     "the date texts do not write");
        at += run;
    }
    return utf8(out);
}

Row rowOf(const std::string& name)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(name.c_str());
    locale.setKeywordValue("calendar", "gregorian", status);
    check(status, name);
    const std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    const std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    const auto* datePattern = dynamic_cast<const icu::SimpleDateFormat*>(date.get());
    const auto* timePattern = dynamic_cast<const icu::SimpleDateFormat*>(time.get());
    if (!datePattern || !timePattern)
        throw std::runtime_error("no date patterns for " + name);
    icu::UnicodeString dateText, timeText;
    datePattern->toPattern(dateText);
    timePattern->toPattern(timeText);

    const icu::DateFormatSymbols symbols(locale, status);
    check(status, name);
    int32_t count = 0;
    const icu::UnicodeString* halves = symbols.getAmPmStrings(count);
    if (count != 2)
        throw std::runtime_error("no texts before and after noon for " + name);

    const std::unique_ptr<icu::NumberingSystem> numbers(icu::NumberingSystem::createInstance(locale, status));
    check(status, name);
    if (numbers->isAlgorithmic() || numbers->getRadix() != 10)
        throw std::runtime_error("no decimal digits for " + name);

    return Row{rewritten(dateText, name), rewritten(timeText, name),
               utf8(icu::UnicodeString(halves[0]).toUpper(icu::Locale::getRoot())),
               utf8(icu::UnicodeString(halves[1]).toUpper(icu::Locale::getRoot())),
               numbers->getDescription().char32At(0)};
}

// `text` as a C++ string literal.
std::string literal(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            static const char digits[] = "01234567";
            out += '\\';
            out += digits[c >> 6];
            out += digits[(c >> 3) & 7];
            out += digits[c & 7];
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kova-write-date-patterns OUTPUT\n";
        return 2;
    }
    try {
        std::map<std::string, Row> rows; // by name, for a binary search
        int32_t count = 0;
        const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i) {
            const icu::Locale& locale = locales[i];
            rows.emplace(locale.getName(), rowOf(locale.getName()));
            if (*locale.getScript() && *locale.getCountry()) {
                const std::string shortName = std::string(locale.getLanguage()) + "_" + locale.getCountry();
                if (!rows.count(shortName))
                    rows.emplace(shortName, rowOf(shortName));
            }
        }
        std::ofstream out(argv[1], std::ios::binary);
        out << "// Written by kova-write-date-patterns from ICU " U_ICU_VERSION " (CLDR data): name, short date,\n"
               "// short time, before noon, after noon, zero digit.\n";
        for (const auto& [name, row] : rows)
            out << "{" << literal(name) << ", " << literal(row.date) << ", " << literal(row.time) << ", "
                << literal(row.am) << ", " << literal(row.pm) << ", " << row.zero << "},\n";
        out.close();
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "kova-write-date-patterns: " << error.what() << '\n';
        return 1;
    }
    u_cleanup(); // ICU's caches freed, for the leak checker of the sanitizer build
    return 0;
}
