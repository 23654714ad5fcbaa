// The module of Qt's date texts that kova-list loads on its first date: the functions of
// date_text.h under C names, the only symbols it shows.

#include "viewer/date_text.h"

extern "C" {

__attribute__((visibility("default"))) void kova_local_date_text(int year, int month, int day, std::string* out)
{
    *out = kova::viewer::localDateText(year, month, day);
}

__attribute__((visibility("default"))) void kova_local_time_text(int hour, int minute, int second, int millisecond,
                                                                 std::string* out)
{
    *out = kova::viewer::localTimeText(hour, minute, second, millisecond);
}

} // extern "C"
