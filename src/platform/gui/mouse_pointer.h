#pragma once
// The screen-wide mouse pointer: the hourglass while the program works, the default pointer
// otherwise. The default removes every override, so the pointer can never stay stuck.

namespace kova::gui {

void showHourglass();
void showDefaultPointer();
bool hourglassShown();

// Shows the hourglass for its lifetime, on every way out of a scope.
class Hourglass {
public:
    Hourglass() { showHourglass(); }
    ~Hourglass() { showDefaultPointer(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

} // namespace kova::gui
