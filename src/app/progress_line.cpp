/*
 * Redraws one terminal line in place and formats numbers with grouped digits. show() writes only
 * when due() agrees, then sets shown_, which clear() and the destructor test, so a run that
 * displayed nothing emits no erase sequence.
 */
#include "app/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace kova::app {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(250);
constexpr std::string_view kEraseToEnd = "\x1b[K";

} // namespace

ProgressLine::ProgressLine(bool enabled, int fd) : fd_(fd), enabled_(enabled && ::isatty(fd) == 1) {}

ProgressLine::~ProgressLine()
{
    clear();
}

bool ProgressLine::due() const
{
    if (!enabled_)
        return false;
    const Clock::time_point now = Clock::now();
    return now - started_ > kQuietStart && now - lastShown_ >= kInterval;
}

void ProgressLine::show(std::string_view text)
{
    if (!due())
        return;
    winsize size{};
    // On 80 columns, a text of 80 bytes or more is cut to 79; without a usable width it goes out
    // uncut.
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col)
        text = text.substr(0, size.ws_col - 1);
    std::string line = "\r";
    line += text;
    // Removes the tail of a longer previous text.
    line += kEraseToEnd;
    write(line);
    shown_ = true;
    lastShown_ = Clock::now();
}

void ProgressLine::clear()
{
    if (!shown_)
        return;
    write(std::string("\r") + std::string(kEraseToEnd));
    shown_ = false;
}

void ProgressLine::write(std::string_view bytes) const
{
    // A write may take only part of the bytes, so the loop resumes with the rest.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // a line of progress that cannot be written is left out, not an error
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string groupedNumber(std::int64_t n)
{
    const bool negative = n < 0;
    std::string digits = std::to_string(n);
    // Dropping the sign from the string avoids negating n, which would overflow for the smallest
    // value.
    if (negative)
        digits.erase(0, 1);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // With 2400000, spaces go before indexes 1 and 4, where 6 and 3 digits remain.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            grouped += ' ';
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

} // namespace kova::app
