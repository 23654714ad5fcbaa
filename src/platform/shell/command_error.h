#pragma once
// A command that cannot run. The message is the line the console shows for it; the batch goes on
// with its next line.

#include <stdexcept>

namespace kova::shell {

class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kova::shell
