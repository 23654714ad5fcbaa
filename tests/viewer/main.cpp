// Runs the viewer tests in one fixed locale: dates follow QLocale::system(), which Qt reads from
// LC_ALL, LC_TIME and LANG when it is first asked, so the expected texts hold on any machine,
// whether the tests run through CTest or by hand.

#include <QByteArray>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("LC_ALL", "en_US.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
