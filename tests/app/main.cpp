// Runs the kova-list tests in one fixed locale, which the kova-list processes inherit: dates follow
// QLocale::system(), which Qt reads from LC_ALL, LC_TIME and LANG when it is first asked.

#include <QByteArray>
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("LC_ALL", "en_US.UTF-8");
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
