// The date texts against Qt's, in the environment Qt reads them from: each locale's texts are
// taken in a child process whose environment names the locale, since both Qt's system locale and
// ours are read from it once, at their first use. Qt's texts are made as the record viewer made
// them with Qt: QLocale::system()'s short date with "yy" widened to "yyyy", and its short time.

#include "viewer/date_text.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kova::viewer {
namespace {

struct Date {
    int year, month, day;
};
struct Time {
    int hour, minute, second, millisecond;
};

// Years before 100, a day the Julian calendar skipped (QDate's calendar is the proleptic
// Gregorian one), the zero date, a leap day, the last day; midnight, milliseconds, noon, PM.
const Date kDates[] = {{1, 1, 1},     {99, 12, 31},  {100, 1, 1},   {1582, 10, 10},
                       {1899, 12, 30}, {1974, 9, 21}, {2024, 2, 29}, {9999, 12, 31}};
const Time kTimes[] = {{0, 0, 0, 0},   {0, 5, 9, 999}, {11, 59, 59, 999}, {12, 0, 0, 0},
                       {13, 1, 2, 500}, {18, 0, 0, 0},  {23, 59, 59, 999}};

std::string qtDate(const Date& d)
{
    const QLocale locale = QLocale::system();
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(QDate(d.year, d.month, d.day), format).toStdString();
}

std::string qtTime(const Time& t)
{
    const QTime time(t.hour, t.minute, t.second, t.millisecond);
    return QLocale::system().toString(time, QLocale::ShortFormat).toStdString();
}

struct Texts {
    std::string ours, qt;
};

// Every case's texts, ours and Qt's, made in a child process with `environment` ("NAME=value")
// as its only locale variables.
std::vector<Texts> textsIn(const std::vector<std::string>& environment)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        for (const char* variable : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES", "LANG", "LANGUAGE"})
            ::unsetenv(variable);
        for (const std::string& setting : environment)
            ::putenv(const_cast<char*>(setting.c_str()));
        std::string out;
        for (const Date& d : kDates)
            out += localDateText(d.year, d.month, d.day) + '\n' + qtDate(d) + '\n';
        for (const Time& t : kTimes)
            out += localTimeText(t.hour, t.minute, t.second, t.millisecond) + '\n' + qtTime(t) + '\n';
        const bool written = ::write(channel[1], out.data(), out.size()) == ssize_t(out.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string in;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        in.append(buffer, std::size_t(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<Texts> texts;
    for (std::size_t at = 0, end; (end = in.find('\n', at)) != std::string::npos;) {
        const std::size_t second = in.find('\n', end + 1);
        if (second == std::string::npos)
            break;
        texts.push_back({in.substr(at, end - at), in.substr(end + 1, second - end - 1)});
        at = second + 1;
    }
    return texts;
}

TEST(DateTextsAsQt, EveryCaseInEachLocale)
{
    const std::vector<std::vector<std::string>> environments = {
        {"LC_ALL=C"},
        {"LC_ALL=en_US.UTF-8"},
        {"LC_ALL=de_DE.UTF-8"},
        {"LC_ALL=ja_JP.UTF-8"},
        {"LANG=ja_JP.UTF-8"},
        {"LC_TIME=de_DE.UTF-8", "LANG=en_US.UTF-8"}, // LC_TIME before LANG
        {"LC_ALL=en_US.UTF-8", "LC_TIME=de_DE.UTF-8"}, // LC_ALL before LC_TIME
        {}, // nothing set: the C locale
    };
    for (const auto& environment : environments) {
        std::string name;
        for (const std::string& setting : environment)
            name += setting + ' ';
        SCOPED_TRACE(name);
        const std::vector<Texts> texts = textsIn(environment);
        ASSERT_EQ(texts.size(), std::size(kDates) + std::size(kTimes));
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i].ours, texts[i].qt) << "case " << i;
    }
}

} // namespace
} // namespace kova::viewer
