#pragma once
// The user's locale's texts of a calendar date and a time of day, for the value text of Date/Time
// fields. A build with the windows takes them from Qt's locale (date_text_qt.cpp); a build
// without Qt from the C library's locale (date_text_c.cpp), which the program sets from the
// environment at start.

#include <string>

namespace kova::viewer {

// The short date with the year in full, four digits at least: "9/21/1974", "1/1/0100" (en_US).
std::string localDateText(int year, int month, int day);
// The short time: "6:00 PM" (en_US).
std::string localTimeText(int hour, int minute, int second, int millisecond);

} // namespace kova::viewer
