#include "viewer/date_text.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <langinfo.h>

namespace kova::viewer {
namespace {

// `format` filled in by strftime for the fields of `fields`.
std::string formatted(const std::string& format, const std::tm& fields)
{
    std::array<char, 256> buffer{};
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), format.c_str(), &fields);
    return std::string(buffer.data(), length);
}

} // namespace

std::string localDateText(int year, int month, int day)
{
    // The year is written in full, four digits at least, in place of the locale's year field:
    // two digits cannot tell 1874 from 1974, and stored dates run from the year 1.
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%04d", year);
    const std::string yearText = buffer.data();
    std::string format = nl_langinfo(D_FMT);
    for (std::size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at)) {
        const char field = at + 1 < format.size() ? format[at + 1] : '\0';
        if (field == 'y' || field == 'Y') {
            format.replace(at, 2, yearText);
            at += yearText.size();
        } else {
            at += 2;
        }
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    return formatted(format, fields);
}

std::string localTimeText(int hour, int minute, int second, int /*millisecond*/)
{
    std::tm fields{};
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return formatted(nl_langinfo(T_FMT), fields);
}

} // namespace kova::viewer
