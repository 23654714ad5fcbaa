// The date and time texts of the four locales the tests pin, as Qt 6.4 writes them (QLocale's
// short date with the year in full, and its short time), and how a locale name is found in the
// table. Needs no Qt: built in every build.

#include "viewer/date_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kova::viewer {
namespace {

struct LocaleCase {
    const char* locale;
    // 1974-09-21, 0099-12-31, 1899-12-30 (the zero date), 9999-12-31
    const char* dates[4];
    // 00:00:00.000, 12:00:00.000, 18:05:09.999
    const char* times[3];
};

TEST(DateTexts, ShortDateWithTheYearInFullAndShortTime)
{
    const LocaleCase cases[] = {
        // Qt's own C locale, not the C library's "%m/%d/%y".
        {"C", {"21 Sep 1974", "31 Dec 0099", "30 Dec 1899", "31 Dec 9999"}, {"00:00:00", "12:00:00", "18:05:09"}},
        // A plain space before "PM", as in Qt 6.4, where CLDR 42 has a narrow no-break space.
        {"en_US.UTF-8", {"9/21/1974", "12/31/0099", "12/30/1899", "12/31/9999"}, {"12:00 AM", "12:00 PM", "6:05 PM"}},
        {"de_DE.UTF-8", {"21.09.1974", "31.12.0099", "30.12.1899", "31.12.9999"}, {"00:00", "12:00", "18:05"}},
        {"ja_JP.UTF-8", {"1974/09/21", "0099/12/31", "1899/12/30", "9999/12/31"}, {"0:00", "12:00", "18:05"}},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.locale);
        const DateTexts texts(c.locale);
        EXPECT_EQ(texts.date(1974, 9, 21), c.dates[0]);
        EXPECT_EQ(texts.date(99, 12, 31), c.dates[1]);
        EXPECT_EQ(texts.date(1899, 12, 30), c.dates[2]);
        EXPECT_EQ(texts.date(9999, 12, 31), c.dates[3]);
        EXPECT_EQ(texts.time(0, 0, 0, 0), c.times[0]);
        EXPECT_EQ(texts.time(12, 0, 0, 0), c.times[1]);
        EXPECT_EQ(texts.time(18, 5, 9, 999), c.times[2]);
    }
}

// A name is found without its character set and modifier, then as its language alone; a name
// of no known language, and the names of the C locale, give Qt's C locale.
TEST(DateTexts, LocaleNames)
{
    const struct {
        const char* locale;
        const char* date;
    } cases[] = {
        {"de_DE", "21.09.1974"},         {"de_DE@euro", "21.09.1974"}, {"de_XX.UTF-8", "21.09.1974"},
        {"de", "21.09.1974"},            {"en-US", "9/21/1974"},       {"zh_CN.UTF-8", "1974/9/21"},
        {"C.UTF-8", "21 Sep 1974"},      {"POSIX", "21 Sep 1974"},     {"", "21 Sep 1974"},
        {"xx_YY.UTF-8", "21 Sep 1974"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTexts(c.locale).date(1974, 9, 21), c.date) << c.locale;
}

} // namespace
} // namespace kova::viewer
