#include "viewer/date_text.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace kova::viewer {

std::string localDateText(int year, int month, int day)
{
    // The short forms of many locales give two digits ("M/d/yy"), which cannot tell 1874 from
    // 1974, and stored dates run from the year 1.
    const QLocale locale = QLocale::system();
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(QDate(year, month, day), format).toStdString();
}

std::string localTimeText(int hour, int minute, int second, int millisecond)
{
    return QLocale::system().toString(QTime(hour, minute, second, millisecond), QLocale::ShortFormat).toStdString();
}

} // namespace kova::viewer
