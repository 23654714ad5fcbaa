#pragma once
// The search batch "C:\KOVA_DIR.BAT": five lines that run the command interpreter's DIR over
// the pattern box's text and send the listing to "C:\KOVA_DIR.DIR".
//
//   @echo on
//   rem KOVA_DIR.BAT
//   C:
//   DIR <pattern> /S/V/O-D >C:\KOVA_DIR.DIR
//   EXIT
//
// The pattern goes in as it stands; the interpreter takes it only ever as a file pattern. A
// pattern with a control character (a line break could add commands of its own) is refused.

#include "platform/failure/failure.h"

#include <string>
#include <string_view>

namespace kova::finder {

inline constexpr const char* kSearchBatch = "C:\\KOVA_DIR.BAT";
inline constexpr const char* kListingFile = "C:\\KOVA_DIR.DIR";

// A file pattern that cannot go into the batch; the message says why and where.
class PatternError : public Failure {
public:
    explicit PatternError(const std::string& message) : Failure(FailureKind::Pattern, message) {}
};

// The batch's bytes: ANSI text with CR LF line ends. `pattern` is UTF-8; raises PatternError,
// saying where, when it holds a control character (C0, DEL or C1).
std::string searchBatchText(std::string_view pattern);

// Creates or replaces the batch file; raises PatternError for a pattern with a control
// character, before anything is written, and files::FileError or files::PathError naming the
// file and the reason when it cannot be written. A failed write leaves no half-written batch.
void writeSearchBatch(std::string_view pattern);

} // namespace kova::finder
