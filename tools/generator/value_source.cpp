/*
 * Computes table cells on demand: each cell gets its own random generator, started from seed,
 * stream, row and column, so cells can be asked for in any order and come out the same. The
 * constructor checks the description and decodes the choices once, and make() relies on both. The
 * number and order of draws inside make() are part of the result: an added or moved draw changes
 * the values that a given seed produces.
 */
#include "value_source.h"

#include "text_encoding.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace kova::generator {
namespace {

// The stream number goes into the starting state, so live record 5 and deleted row 5 draw
// different values. Renumbering the streams changes the tables made from existing seeds.
enum Stream : std::uint64_t { kLiveValues = 1, kDeletedValues = 2, kDeletedRows = 3 };

// The output step of splitmix64: xor-shifts and multiplications that spread each input bit over
// the whole word.
std::uint64_t splitmix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15;

// splitmix64, started from the seed, stream, row and column.
class Random {
public:
    // Each input is mixed in before the next one joins, so row and column do not simply add up,
    // and neighbouring cells start from unrelated states.
    Random(std::uint32_t seed, std::uint64_t stream, std::uint64_t row, std::uint64_t column)
        : state_(splitmix(splitmix(splitmix(seed + kGolden) ^ stream) + row * kGolden) ^ column)
    {
    }
    std::uint64_t next() { return splitmix(state_ += kGolden); }
    // Uniform in [low, high].
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        // `low` must not exceed `high`. The span counts both ends, so 0 to 255 gives 256; a span
        // of 0 stands for all 64-bit values, where a remainder cannot be taken.
        const auto span = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<std::int64_t>(span == 0 ? next() : next() % span);
    }
    // The top 53 bits, as many as a double holds exactly, give a value from 0 up to but not
    // including 1. A test `unit() < rate` thus fails for each draw at rate 0 and holds for each
    // draw at rate 1.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

// Words for Text and Memo values. The first ones fit compressed text (U+0001..U+00FF), with
// accented letters among them; the last ones need full UCS-2.
const std::u16string_view kWords[] = {
    u"apple", u"bridge", u"copper", u"delta", u"ember", u"forest", u"garden", u"harbor", u"island",
    u"jasmine", u"kettle", u"lantern", u"meadow", u"north", u"orbit", u"pepper", u"quartz", u"river",
    u"silver", u"timber", u"velvet", u"willow", u"yellow", u"zephyr", u"café", u"Zürich", u"Ångström",
    u"naïve", u"señor", u"façade", u"Øresund", u"crème", u"Müller", u"smörgås", u"Genève", u"Straße",
    u"Reykjavík",
    u"Łódź", u"Москва", u"Αθήνα", u"Dvořák", u"Gdańsk", u"İzmir",
};
// Must match the number of words at the end of kWords with letters above U+00FF; a new word of
// that kind goes at the end and raises this count.
constexpr std::size_t kWideWords = 6;
constexpr std::size_t kNarrowWords = std::size(kWords) - kWideWords;

// Words joined by blanks up to `length` characters, without a blank at the end.
void appendWords(Random& random, std::size_t words, std::size_t length, std::u16string& text)
{
    text.clear();
    while (text.size() < length) {
        if (!text.empty())
            text += u' ';
        text += kWords[random.next() % words];
    }
    // The cut may fall inside a word or just after a blank. For length 6, "apple bridge" becomes
    // "apple " and then "apple", so a text can end up shorter than asked for.
    text.resize(length);
    while (text.size() > 1 && text.back() == u' ')
        text.pop_back();
}

struct Bounds {
    std::int64_t low, high;
};

// Asked for integer kinds only, so the default case is Long.
Bounds integerBounds(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Byte:
        return {0, 255};
    case ColumnKind::Integer:
        return {-32768, 32767};
    default:
        return {-2147483648LL, 2147483647LL};
    }
}

bool isInteger(ColumnKind kind)
{
    return kind == ColumnKind::Byte || kind == ColumnKind::Integer || kind == ColumnKind::Long;
}

bool takesRange(ColumnKind kind)
{
    return isInteger(kind) || kind == ColumnKind::Currency || kind == ColumnKind::Single
        || kind == ColumnKind::Double || kind == ColumnKind::DateTime;
}

// A day between 1800-01-01 and 2099-12-31 (days since 1899-12-30) and a second of that day.
double varyingDate(Random& random)
{
    const auto day = static_cast<double>(random.between(-36522, 73050));
    const double time = static_cast<double>(random.between(0, 86399)) / 86400.0;
    // Day -2 at 06:00 is stored as -2.25, not -1.75.
    return day < 0 ? day - time : day + time; // before 1899-12-30 the time still counts forward
}

// A given memo length of 100 yields 51 to 150; with 0 the caller's own limits apply.
std::size_t longLength(Random& random, int memoLength, std::size_t shortest, std::size_t longest)
{
    if (memoLength > 0)
        return static_cast<std::size_t>(random.between(memoLength / 2 + 1, memoLength + memoLength / 2));
    return static_cast<std::size_t>(random.between(static_cast<std::int64_t>(shortest), static_cast<std::int64_t>(longest)));
}

// Rejects column settings that make() would otherwise have to handle, naming the table and column
// in the error.
void check(const TableDescription& table, const ColumnDescription& column)
{
    const auto fail = [&](const std::string& why) {
        throw std::runtime_error("table \"" + table.name + "\", column \"" + column.name + "\": " + why);
    };
    if (column.kind == ColumnKind::Text && (column.textLength < 1 || column.textLength > 255))
        fail("text length must be 1 to 255");
    if (column.counter) {
        if (!isInteger(column.kind))
            fail("only Byte, Integer and Long columns count");
        // Counters start at 1, so the record count is also the highest number: a Byte column can
        // count 255 records.
        if (table.rows > static_cast<std::uint64_t>(integerBounds(column.kind).high))
            fail("too many records to count in this column");
    }
    if (column.range) {
        const auto [low, high] = *column.range;
        if (!takesRange(column.kind))
            fail("only number and date columns take a range");
        // Written as a negation so that a NaN bound is refused too.
        if (!(low <= high))
            fail("the range is empty");
        if (isInteger(column.kind)) {
            const Bounds bounds = integerBounds(column.kind);
            // Only whole numbers can be drawn here: 1.2 to 1.8 contains none, and rounding inward
            // would turn it into 2 to 1.
            if (std::ceil(low) > std::floor(high) || low < static_cast<double>(bounds.low) || high > static_cast<double>(bounds.high))
                fail("the range does not fit the column");
        } else if (std::abs(low) > 1e12 || std::abs(high) > 1e12) {
            // The limit keeps the scaled bounds in make() within 64 bits: for Currency, 1e12
            // becomes 1e16.
            fail("the range is too wide");
        }
    }
    if (!column.choices.empty()) {
        if (column.kind != ColumnKind::Text && column.kind != ColumnKind::Memo)
            fail("only Text and Memo columns take choices");
        for (const std::string& choice : column.choices) {
            // Length is counted in UTF-16 units, not in UTF-8 bytes: "Zürich" counts as 6 although
            // it takes 7 bytes.
            const std::size_t length = fromUtf8(choice).size();
            if (length == 0 || (column.kind == ColumnKind::Text && length > static_cast<std::size_t>(column.textLength)))
                fail("choice \"" + choice + "\" is empty or longer than the column");
        }
    }
}

} // namespace

// Keeps a reference to `table`, which must outlive this object. The rate tests are negated so that
// NaN fails them as well. A deleted rate of 1 is refused because no live row would ever come up.
ValueSource::ValueSource(const TableDescription& table) : table_(table)
{
    if (!(table.nullRate >= 0 && table.nullRate <= 1))
        throw std::runtime_error("table \"" + table.name + "\": the share of Nulls must be 0 to 1");
    if (!(table.deletedRate >= 0 && table.deletedRate < 1))
        throw std::runtime_error("table \"" + table.name + "\": the share of deleted rows must be at least 0 and below 1");
    if (table.memoLength < 0)
        throw std::runtime_error("table \"" + table.name + "\": the memo length cannot be negative");
    for (const ColumnDescription& column : table.columns) {
        check(table, column);
        std::vector<std::u16string> choices;
        for (const std::string& choice : column.choices)
            choices.push_back(fromUtf8(choice));
        // Columns without choices get an empty list, so choices_ can be indexed by column number.
        choices_.push_back(std::move(choices));
    }
}

bool ValueSource::deleted(std::uint64_t writtenRow) const
{
    // A fresh generator per row makes the answer independent of earlier calls.
    return table_.deletedRate > 0 && Random(table_.seed, kDeletedRows, writtenRow, 0).unit() < table_.deletedRate;
}

void ValueSource::liveValues(std::uint64_t liveRow, std::vector<Value>& values) const
{
    values.resize(table_.columns.size());
    for (std::size_t c = 0; c < values.size(); ++c)
        make(kLiveValues, liveRow, c, values[c]);
}

void ValueSource::deletedValues(std::uint64_t writtenRow, std::vector<Value>& values) const
{
    values.resize(table_.columns.size());
    for (std::size_t c = 0; c < values.size(); ++c)
        make(kDeletedValues, writtenRow, c, values[c]);
}

// Gives the same value as liveValues() at that position, as both go through make() with the same
// stream. `column` is not checked and must be a valid index.
void ValueSource::value(std::uint64_t liveRow, std::size_t column, Value& value) const
{
    make(kLiveValues, liveRow, column, value);
}

// Sets only the member that the column's kind uses. The others, and the contents behind a Null,
// keep what an earlier call left in a reused Value, so look at `null` first and then at the member
// for the kind.
void ValueSource::make(std::uint64_t stream, std::uint64_t row, std::size_t c, Value& value) const
{
    const ColumnDescription& column = table_.columns[c];
    Random random(table_.seed, stream, row, c);
    // Drawn for Yes/No too, which has no Null, and whatever the rate is. Changing the null rate
    // therefore leaves the values of cells that stay filled as they were.
    const bool nullDrawn = random.unit() < table_.nullRate;
    value.null = column.kind != ColumnKind::YesNo && nullDrawn;
    if (value.null)
        return;
    const std::vector<std::u16string>& choices = choices_[c];
    const double low = column.range ? column.range->first : 0;
    const double high = column.range ? column.range->second : 0;
    switch (column.kind) {
    case ColumnKind::YesNo:
        value.flag = (random.next() & 1) != 0;
        break;
    case ColumnKind::Byte:
    case ColumnKind::Integer:
    case ColumnKind::Long:
        if (column.counter) {
            // Live numbers skip deleted rows, so the counter runs 1, 2, 3 without gaps from them;
            // a deleted row holds 0.
            value.integer = stream == kLiveValues ? static_cast<std::int64_t>(row) + 1 : 0;
        } else if (column.range) {
            value.integer = random.between(static_cast<std::int64_t>(std::ceil(low)), static_cast<std::int64_t>(std::floor(high)));
        } else {
            const Bounds bounds = integerBounds(column.kind);
            // Half of the Long values stay within -1000 to 1000, as a draw over the full range
            // would rarely give small numbers. Byte and Integer skip this draw.
            const bool small = column.kind == ColumnKind::Long && (random.next() & 1) != 0;
            value.integer = small ? random.between(-1000, 1000) : random.between(bounds.low, bounds.high);
        }
        break;
    case ColumnKind::Currency:
        // Currency is held in ten-thousandths. A range draws whole hundredths: 1.5 to 2 gives 150
        // to 200, and 175 becomes 17500, that is 1.7500. Without a range all four decimals vary,
        // up to a billion either way.
        value.integer = column.range ? random.between(std::llround(low * 100), std::llround(high * 100)) * 100
                                     : random.between(-10'000'000'000'000, 10'000'000'000'000);
        break;
    case ColumnKind::Single:
        // Quarters are exact in binary, and without a range the numerator stays within 2^23, so
        // the value fits a float's 24-bit significand without rounding.
        value.real = column.range ? static_cast<double>(random.between(std::llround(low * 4), std::llround(high * 4))) / 4
                                  : static_cast<double>(random.between(-(1 << 23), 1 << 23)) / 4;
        break;
    case ColumnKind::Double:
        // Hundredths within a range, otherwise thousandths up to a billion either way.
        value.real = column.range ? static_cast<double>(random.between(std::llround(low * 100), std::llround(high * 100))) / 100
                                  : static_cast<double>(random.between(-1'000'000'000'000, 1'000'000'000'000)) / 1000;
        break;
    case ColumnKind::DateTime:
        // A range yields whole days without a time; only dates without a range carry one.
        value.real = column.range ? static_cast<double>(random.between(std::llround(std::ceil(low)), std::llround(std::floor(high))))
                                  : varyingDate(random);
        break;
    case ColumnKind::Text:
        if (!choices.empty())
            value.text = choices[random.next() % choices.size()];
        else
            appendWords(random, std::size(kWords), static_cast<std::size_t>(random.between(1, column.textLength)), value.text);
        break;
    case ColumnKind::Memo:
        if (!choices.empty()) {
            value.text = choices[random.next() % choices.size()];
        } else {
            // Half the memos keep to letters that compress (one byte each), half take any.
            const bool narrow = (random.next() & 1) != 0;
            // The length is meant in stored bytes, so text from the full word list gets half as
            // many characters: 150 gives 150 narrow or 75 wide ones. The max() keeps a length of 1
            // from becoming 0.
            const std::size_t bytes = longLength(random, table_.memoLength, 1, 120);
            appendWords(random, narrow ? kNarrowWords : std::size(kWords), narrow ? bytes : std::max<std::size_t>(1, bytes / 2), value.text);
        }
        break;
    case ColumnKind::Ole:
        value.bytes.resize(longLength(random, table_.memoLength, 1, 100));
        // One draw per byte, of which the low 8 bits are kept.
        for (std::uint8_t& byte : value.bytes)
            byte = static_cast<std::uint8_t>(random.next());
        break;
    case ColumnKind::Guid:
        value.bytes.resize(16);
        for (std::uint8_t& byte : value.bytes)
            byte = static_cast<std::uint8_t>(random.next());
        break;
    }
}

} // namespace kova::generator
