// The date and time texts that a build without Qt takes from the C library's locale, in the "C"
// locale: the locale's short date with the year in full, four digits at least, and its time.
// Built in every build from the source itself, so that the default build tests it too.

#include "viewer/date_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace kova::viewer {
namespace {

TEST(CLibraryDateText, YearInFullAndTimeOfTheLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const struct {
        int year, month, day;
        const char* text;
    } dates[] = {
        {1974, 9, 21, "09/21/1974"}, // the locale's "%y" gives the year in full
        {100, 1, 1, "01/01/0100"},
        {1, 1, 1, "01/01/0001"},
        {9999, 12, 31, "12/31/9999"},
    };
    for (const auto& d : dates)
        EXPECT_EQ(localDateText(d.year, d.month, d.day), d.text) << d.text;
    EXPECT_EQ(localTimeText(18, 5, 9, 999), "18:05:09");
    EXPECT_EQ(localTimeText(0, 0, 0, 0), "00:00:00");
}

} // namespace
} // namespace kova::viewer
