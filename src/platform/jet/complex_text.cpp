/*
 * Each overload passes a callback that turns one item into text, and a shared template does the
 * joining.
 */
#include "platform/jet/complex_text.h"

namespace kova::jet {
namespace {

constexpr const char* kSeparator = "; ";

template <typename Item, typename Text>
std::string joined(const std::vector<Item>& items, const Text& text)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item but the first, so one item stands bare.
        if (i > 0)
            out += kSeparator;
        out += text(items[i]);
    }
    return out;
}

} // namespace

std::string complexText(const Attachments& value)
{
    return joined(value.files, [](const Attachment& file) {
        return file.name + " (" + std::to_string(file.data.size()) + " bytes)";
    });
}

std::string complexText(const MultiValue& value, const ValueWriter& write)
{
    return joined(value.values, write);
}

std::string complexText(const VersionHistory& value, const ValueWriter& write)
{
    return joined(value.entries, [&](const VersionEntry& entry) {
        // An entry without a modified value gives its bare text, with no empty parentheses.
        return entry.modified ? entry.text + " (" + write(*entry.modified) + ")" : entry.text;
    });
}

} // namespace kova::jet
