/*
 * Turns the values of one column into a list of record indexes in sorted order. sortOrder settles
 * a memory bound, counts the records and refuses a table whose fixed cost is already too high;
 * then it reads the records in table order, reducing a value to a double or to folded text whose
 * bytes live in KeyBytes. Records without a key go to a separate list, and orderOf sorts the keys
 * and joins the two. The count must come before the reading, since it sizes the key vector and
 * ends the read.
 */
#include "grid/sort_order.h"

#include "grid/cell_text.h"
#include "platform/dao/field_type.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kova::grid {
namespace {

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
    // The generic last overload takes the types not named before it and parses the text that
    // wholeText writes. A true bool is -1, so it sorts before false when ascending. Currency is
    // held in ten-thousandths: scaled 12345 gives 1.2345.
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
    // Cutting before folding means at most 64 characters are folded, however long the text. The
    // result is UTF-8, whose byte order is code point order.
    return wholeText(type, value).left(kKeyCharacters).toCaseFolded().toStdString();
}

// A text key: its bytes, kept in KeyBytes, and its record.
struct TextKey {
    const char* at;
    std::uint32_t size;
    std::uint32_t record;
    std::string_view text() const { return {at, size}; }
};

// The bytes of the text keys, together in blocks rather than in a string each: a key costs its
// bytes, and no block is copied as more come.
class KeyBytes {
public:
    const char* keep(const std::string& key)
    {
        // A key that does not fit starts a new block and leaves the rest of the last one unused:
        // with 10 bytes left, a 30-byte key opens a block of 1 MB. Growing blocks_ moves only the
        // owning pointers, so addresses returned earlier stay valid while this object lives.
        if (!fits(key)) {
            const std::size_t size = std::max(kBlock, key.size());
            blocks_.push_back(std::make_unique<char[]>(size));
            held_ += size;
            free_ = blocks_.back().get();
            left_ = size;
        }
        char* at = free_;
        std::copy(key.begin(), key.end(), at);
        free_ += key.size();
        left_ -= key.size();
        return at;
    }
    // The bytes held once `key` is kept.
    std::size_t heldWith(const std::string& key) const { return held_ + (fits(key) ? 0 : std::max(kBlock, key.size())); }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    bool fits(const std::string& key) const { return free_ && key.size() <= left_; }

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t held_ = 0;
    char* free_ = nullptr; // where the last block's free bytes start
    std::size_t left_ = 0;
};

// The records in key order, `empty` ones first ascending, last descending; equal keys in table
// order either way. `record` and `less` take a key apart.
template <class Key, class Record, class Less>
std::vector<std::uint32_t> orderOf(std::vector<std::uint32_t>& empty, std::vector<Key>& keys, bool descending,
                                   Record record, Less less)
{
    // std::sort is not stable, so equal keys are ordered by record index, and that tie-break is
    // not reversed for descending: keys 5, 7, 5 at records 0, 1, 2 give 1, 0, 2.
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (descending ? less(b, a) : less(a, b))
            return true;
        return !(descending ? less(a, b) : less(b, a)) && record(a) < record(b);
    });
    std::vector<std::uint32_t> order;
    order.reserve(empty.size() + keys.size());
    if (!descending)
        order.insert(order.end(), empty.begin(), empty.end());
    for (const Key& key : keys)
        order.push_back(record(key));
    // Swapping with a temporary frees the keys' memory at once, which clear() would not do.
    std::vector<Key>().swap(keys);
    if (descending)
        order.insert(order.end(), empty.begin(), empty.end());
    return order;
}

} // namespace

std::size_t sortMemory(std::uint64_t fileBytes)
{
    // Capping the file size before multiplying keeps the product from wrapping. A 10 MB file gives
    // 16 + 40 = 56 MB; an unknown size, 0, gives 16 MB.
    const std::uint64_t limit = std::numeric_limits<std::size_t>::max() / 2;
    return static_cast<std::size_t>(std::min(kSortSlack + kSortFactor * std::min(fileBytes, limit / kSortFactor), limit));
}

SortResult sortOrder(TableReader& reader, int column, bool descending, const std::atomic<bool>& cancelled,
                     std::atomic<std::int64_t>& done, std::atomic<std::int64_t>& total,
                     std::optional<std::size_t> memory)
{
    const std::size_t bound = memory ? *memory : sortMemory(reader.recordsFileSize());
    const std::size_t forKeys = bound > kSortReading ? bound - kSortReading : 0;
    SortResult result;
    const QString over = QStringLiteral("Sorting this table would take more than %1 MB of memory, the bound for its "
                                        "file (16 MB and four times the file's size).")
                             .arg(bound >> 20);
    try {
        const std::int64_t count = reader.count();
        total = count;
        const int type = reader.fields().at(static_cast<std::size_t>(column)).type;
        const bool numeric = sortsAsNumber(type);
        // Each record takes its key's place and its place in the order.
        const std::size_t each = (numeric ? sizeof(std::pair<double, std::uint32_t>) : sizeof(TextKey)) + 4;
        // Indexes are stored in 32 bits, and testing that first also keeps the product from
        // overflowing. At 20 bytes a record, a bound of 16 MB leaves 14 MB for keys, enough for
        // 734003 records.
        if (count > std::numeric_limits<std::uint32_t>::max() || static_cast<std::uint64_t>(count) * each > forKeys) {
            result.refusal = over;
            return result;
        }

        std::vector<std::uint32_t> empty;
        std::vector<std::pair<double, std::uint32_t>> numbers;
        std::vector<TextKey> texts;
        KeyBytes bytes;
        (numeric ? numbers.reserve(static_cast<std::size_t>(count)) : texts.reserve(static_cast<std::size_t>(count)));
        const std::size_t fixed = static_cast<std::size_t>(count) * each;
        std::uint32_t record = 0;
        bool refused = false;
        reader.readRecords(0, [&](std::vector<dao::Variant>& values) {
            // Stopping at the count keeps the keys within their reserved space even if the read
            // could yield more records.
            if (cancelled || record == count)
                return false;
            const dao::Variant& value = values.at(static_cast<std::size_t>(column));
            if (std::holds_alternative<std::monostate>(value)) {
                empty.push_back(record);
            } else if (numeric) {
                const double key = numberKey(type, value);
                // NaN compares false with every number, which would break the ordering std::sort
                // relies on, so such a record joins the Nulls.
                if (std::isnan(key))
                    empty.push_back(record);
                else
                    numbers.emplace_back(key, record);
            } else {
                const std::string key = textKey(type, value);
                // Tested before the key is kept: one that needs a new block counts as the whole 1
                // MB, not as its own length.
                if (fixed + bytes.heldWith(key) > forKeys) {
                    refused = true;
                    return false;
                }
                texts.push_back({bytes.keep(key), static_cast<std::uint32_t>(key.size()), record});
            }
            ++record;
            done = record;
            return true;
        });
        if (cancelled)
            return result;
        if (refused) {
            result.refusal = over;
            return result;
        }
        // The text keys point into bytes, which must therefore outlive this sort.
        result.order = numeric ? orderOf(empty, numbers, descending, [](const auto& k) { return k.second; },
                                         [](const auto& a, const auto& b) { return a.first < b.first; })
                               : orderOf(empty, texts, descending, [](const TextKey& k) { return k.record; },
                                         [](const TextKey& a, const TextKey& b) { return a.text() < b.text(); });
    } catch (const std::bad_alloc&) {
        result = SortResult{{}, QStringLiteral("There is not enough memory to sort this table.")};
    }
    return result;
}

} // namespace kova::grid
