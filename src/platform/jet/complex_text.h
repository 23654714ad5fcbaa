#pragma once
// The one-line text of a complex column's content, the same in the record viewer and in CSV
// export, each of which writes the values inside it as it writes values of their type:
//   attachments       "photo.jpg (12345 bytes); notes.txt (3 bytes)"
//   multi-value       "value1; value4"
//   version history   "row3-memo (12/9/2011 9:21 PM); row3-memo-again (12/9/2011 9:22 PM)"
// An empty content is the empty text.

#include "platform/jet/value.h"

#include <functional>
#include <string>

namespace kova::jet {

using ValueWriter = std::function<std::string(const Value&)>;

std::string complexText(const Attachments& value);
std::string complexText(const MultiValue& value, const ValueWriter& write);
std::string complexText(const VersionHistory& value, const ValueWriter& write);

} // namespace kova::jet
