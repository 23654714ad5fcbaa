#pragma once
// The user's locale's texts of a calendar date and a time of day, for the value text of Date/Time
// fields, as Qt's system locale writes them: its short date with the year in full, and its short
// time. The patterns come from the Unicode CLDR data, as Qt's do, in a table written from ICU at
// build time (write_date_patterns.cpp), so no program loads a locale library for them.

#include <string>
#include <string_view>

namespace kova::viewer {

struct DatePatterns; // one locale's row of the table

// The date texts of one locale, named as in LC_ALL ("de_DE.UTF-8", "en_US", "C"; the character
// set and any "@" modifier are ignored, as Qt ignores them). A name the table lacks falls back
// to its language ("de_XX" to "de"), then to Qt's C locale.
class DateTexts {
public:
    explicit DateTexts(std::string_view localeName);
    // The short date with the year in full, four digits at least: "9/21/1974", "1/1/0100" (en_US).
    std::string date(int year, int month, int day) const;
    // The short time: "6:00 PM" (en_US).
    std::string time(int hour, int minute, int second, int millisecond) const;

private:
    const DatePatterns* patterns_;
};

// The date texts of the locale Qt takes for dates: the first of LC_ALL, LC_TIME and LANG that
// is set and not empty, else C. Read once, at the first date.
const DateTexts& localDateTexts();

inline std::string localDateText(int year, int month, int day) { return localDateTexts().date(year, month, day); }
inline std::string localTimeText(int hour, int minute, int second, int millisecond)
{
    return localDateTexts().time(hour, minute, second, millisecond);
}

} // namespace kova::viewer
