// The listing target: the input is the listing file's bytes, read as readListing reads them.

#include "inputs.h"
#include "locale_guard.h"

#include "finder/listing_reader.h"
#include "platform/files/ansi_text.h"

#include <stdexcept>
#include <string_view>

namespace kova::fuzz {

void readListing(std::span<const std::uint8_t> input)
{
    const LocaleGuard locale("C.UTF-8");
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
    const QString text = QString::fromStdString(files::fromAnsi(bytes));
    const QStringList found = finder::foundPaths(text);
    // Each found path comes from a line of its own.
    if (found.size() > text.count(QStringLiteral("\r\n")) + 1)
        throw std::logic_error("more found paths than lines");
}

} // namespace kova::fuzz
