/*
 * Sorts record indexes by one field without keeping the records. One pass over the table turns
 * each value into a number or a folded text paired with its record index, and sets records without
 * a usable key aside in a list of their own. The pairs are then sorted and joined with that list.
 * Memory is reckoned before the pass and, for texts, again during it, so a table too large ends in
 * a refusal.
 */
#include "grid/sort_order.h"

#include "grid/cell_text.h"
#include "platform/dao/field_type.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <variant>

namespace kova::grid {
namespace {

// Joins several lambdas into one callable for std::visit: overload resolution picks the lambda by
// the type the variant holds, and the generic one takes what no other matches exactly.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

bool sortsAsNumber(int type)
{
    return isNumberType(type) || type == dao::kDate || type == dao::kDateTimeExtended;
}

// The numeric key of a value of a number or date field; NaN for one that has none.
double numberKey(int type, const dao::Variant& value)
{
    // True counts as -1, so Yes comes before No ascending. Currency is held in ten-thousandths:
    // scaled 12500 gives 1.25. Extended dates become seconds, plain dates stay in days; the two
    // scales never meet, since a sort covers one field. Other types are read back from their text.
    return std::visit(Overloaded{
                          [](bool b) { return b ? -1.0 : 0.0; },
                          [](std::uint8_t v) { return double(v); },
                          [](std::int16_t v) { return double(v); },
                          [](std::int32_t v) { return double(v); },
                          [](std::int64_t v) { return double(v); },
                          [](float v) { return double(v); },
                          [](double v) { return v; },
                          [](const jet::Currency& c) { return double(c.scaled) / 10000.0; },
                          [](const jet::DateTime& d) { return d.days; },
                          [](const jet::ExtendedDateTime& d) { return double(d.days) * 86400.0 + d.seconds + d.ticks * 1e-7; },
                          [&](const auto&) {
                              bool ok = false;
                              const double v = wholeText(type, value).toDouble(&ok);
                              return ok ? v : std::numeric_limits<double>::quiet_NaN();
                          },
                      },
                      value);
}

std::string textKey(int type, const dao::Variant& value)
{
    // Cut before folding, so at most 64 characters of the value are folded. The UTF-8 bytes are
    // compared later as they are, not by a language's rules: "Zoe", folded to "zoe", comes before
    // "éva".
    return wholeText(type, value).left(kKeyCharacters).toCaseFolded().toStdString();
}

// What a text key costs beyond its place in the vector: its characters, when they do not fit
// in the string itself.
std::size_t heapBytes(const std::string& s)
{
    // An empty string's capacity is what fits inside the object. With 15 such characters, a
    // capacity of 15 costs nothing and one of 40 costs 41, the terminator included.
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

// Empty values first ascending, last descending; equal keys in table order either way.
template <class Key>
std::vector<std::uint32_t> orderOf(std::vector<std::uint32_t>& empty, std::vector<std::pair<Key, std::uint32_t>>& keys,
                                   bool descending)
{
    if (descending)
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            // Only the key is reversed; the index still rises among equal keys. Keys 5, 7, 5 of
            // records 0, 1, 2 give the order 1, 0, 2, where a plain reversed sort would give 1, 2,
            // 0.
            return b.first < a.first || (!(a.first < b.first) && a.second < b.second);
        });
    else
        std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> order;
    order.reserve(empty.size() + keys.size());
    if (!descending)
        order.insert(order.end(), empty.begin(), empty.end());
    for (const auto& key : keys)
        order.push_back(key.second);
    // Swapping with an empty temporary frees the keys at once; clear() would keep their storage.
    std::vector<std::pair<Key, std::uint32_t>>().swap(keys);
    if (descending)
        order.insert(order.end(), empty.begin(), empty.end());
    return order;
}

} // namespace

SortResult sortOrder(TableReader& reader, int column, bool descending, const std::atomic<bool>& cancelled,
                     std::atomic<std::int64_t>& done, std::atomic<std::int64_t>& total, std::size_t memory)
{
    SortResult result;
    const std::int64_t count = reader.count();
    total = count;
    const int type = reader.fields().at(static_cast<std::size_t>(column)).type;
    const bool numeric = sortsAsNumber(type);
    const std::size_t each = numeric ? sizeof(std::pair<double, std::uint32_t>) : sizeof(std::pair<std::string, std::uint32_t>);
    const auto bound = QStringLiteral("The table has too many records to sort within %1 MB of memory.").arg(memory >> 20);
    // Indexes are kept in 32 bits, and testing that first also keeps the product within 64 bits.
    // The 4 is the record's index in the finished order: a 16-byte pair makes 20 bytes a record,
    // so 256 MB holds 13,421,772 numeric records.
    if (count > std::numeric_limits<std::uint32_t>::max() || static_cast<std::uint64_t>(count) * (each + 4) > memory) {
        result.refusal = bound;
        return result;
    }

    std::vector<std::uint32_t> empty;
    std::vector<std::pair<double, std::uint32_t>> numbers;
    std::vector<std::pair<std::string, std::uint32_t>> texts;
    (numeric ? numbers.reserve(static_cast<std::size_t>(count)) : texts.reserve(static_cast<std::size_t>(count)));
    std::size_t used = static_cast<std::size_t>(count) * (each + 4);
    std::uint32_t record = 0;
    bool over = false;
    reader.readRecords(0, [&](std::vector<dao::Variant>& values) {
        // Stopping at the count keeps the pass within the memory reckoned for it.
        if (cancelled || record == count)
            return false;
        const dao::Variant& value = values.at(static_cast<std::size_t>(column));
        if (std::holds_alternative<std::monostate>(value)) {
            empty.push_back(record);
        } else if (numeric) {
            const double key = numberKey(type, value);
            // NaN compares false with every number, which would break the strict ordering
            // std::sort requires.
            if (std::isnan(key))
                empty.push_back(record);
            else
                numbers.emplace_back(key, record);
        } else {
            texts.emplace_back(textKey(type, value), record);
            used += heapBytes(texts.back().first);
            if (used > memory) {
                over = true;
                return false;
            }
        }
        ++record;
        done = record;
        return true;
    });
    // Tested before the bound, so a cancelled sort reports no refusal.
    if (cancelled)
        return result;
    if (over) {
        result.refusal = bound;
        return result;
    }
    result.order = numeric ? orderOf(empty, numbers, descending) : orderOf(empty, texts, descending);
    return result;
}

} // namespace kova::grid
