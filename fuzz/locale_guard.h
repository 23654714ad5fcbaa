#pragma once
// Sets the locale for one read and puts back the one before when the read ends: the program's
// own files hold text in the locale's character set.

#include <clocale>
#include <stdexcept>
#include <string>

namespace kova::fuzz {

class LocaleGuard {
public:
    explicit LocaleGuard(const char* locale) : saved_(std::setlocale(LC_ALL, nullptr))
    {
        if (!std::setlocale(LC_ALL, locale))
            throw std::runtime_error(std::string("the locale ") + locale + " is missing");
    }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

} // namespace kova::fuzz
