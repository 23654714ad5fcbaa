/*
 * Scans the list in stored order, so the first of several names equal but for case wins; the
 * pointer returned points into the caller's list.
 */
#include "platform/dao/table_design.h"

#include <algorithm>
#include <cctype>

namespace kova::dao {

const jet::Value* findProperty(const Properties& properties, std::string_view name)
{
    const auto same = [name](const Property& p) {
        return p.name.size() == name.size()
               && std::equal(p.name.begin(), p.name.end(), name.begin(), [](char a, char b) {
                      // A negative char passed to tolower is undefined, hence the casts.
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                  });
    };
    auto it = std::find_if(properties.begin(), properties.end(), same);
    return it == properties.end() ? nullptr : &it->value;
}

} // namespace kova::dao
