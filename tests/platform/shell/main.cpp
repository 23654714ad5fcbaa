// The shell tests run in a UTF-8 locale, as current systems do: the listing's character set and
// the case-insensitive matching of non-ASCII names depend on it.

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        std::fprintf(stderr, "shell_tests: the C.UTF-8 locale is missing\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
