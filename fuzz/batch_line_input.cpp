// The batch line target: the input is one line of a batch file, taken apart as kova-cmd takes it;
// a DIR line's arguments are parsed too, and its pattern is matched against the line itself.

#include "inputs.h"

#include "platform/shell/batch_line.h"
#include "platform/shell/command_error.h"
#include "platform/shell/dir_command.h"
#include "platform/shell/wildcard.h"

#include <stdexcept>
#include <string_view>

namespace kova::fuzz {

void readBatchLine(std::span<const std::uint8_t> input)
{
    const std::string_view line(reinterpret_cast<const char*>(input.data()), input.size());
    const shell::BatchLine parsed = shell::parseBatchLine(line);
    // What is echoed is the end of the line, after its blanks and `@`.
    if (!line.ends_with(parsed.text))
        throw std::logic_error("the echoed text is not the end of the line");
    if (parsed.kind != shell::CommandKind::Dir)
        return;
    try {
        const shell::DirArguments arguments = shell::parseDirArguments(parsed.argument);
        shell::Wildcard(arguments.pattern).matches(line);
    } catch (const shell::CommandError&) {
        // An unknown switch: the line prints an error and the batch goes on.
    }
}

} // namespace kova::fuzz
