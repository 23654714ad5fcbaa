#pragma once
// A command that cannot run. The message is the line the console shows for it; the batch goes on
// with its next line.

#include "platform/failure/failure.h"

#include <string>

namespace kova::shell {

class CommandError : public Failure {
public:
    explicit CommandError(const std::string& message) : Failure(FailureKind::Command, message) {}
};

} // namespace kova::shell
