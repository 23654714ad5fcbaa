#pragma once
// A line of progress on standard error while a command-line program works through a long run:
// written over itself with a carriage return, and erased before the program writes its report,
// so that what the program writes is the same with or without it.
//
// The line is shown only where a person watches it: when the stream is a terminal, and only once
// the run has lasted over a second (a short run shows nothing), then at most four times a second.
// Its text is the caller's, and must hold no text from a database file that has not been made
// safe for a terminal (app/terminal_text.h).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace kova::app {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // Shows nothing unless `enabled` and `fd` is a terminal.
    explicit ProgressLine(bool enabled, int fd = 2);
    ~ProgressLine(); // erases the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // True when a new text would be shown now: the run has lasted over a second and the line was
    // last written at least a quarter of a second ago. Lets the caller build its text only then.
    bool due() const;
    // Writes `text` over the line when due; cut to the terminal's width, so that it never wraps
    // onto a second line that a carriage return could not take back.
    void show(std::string_view text);
    // Erases the line, if one is shown.
    void clear();

private:
    void write(std::string_view bytes) const;

    int fd_;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point started_ = Clock::now();
    Clock::time_point lastShown_{};
};

// `n` with its digits in groups of three set apart by spaces: 2 400 000.
std::string groupedNumber(std::int64_t n);

} // namespace kova::app
