/*
 * Turns one database value into the storage class and payload that a conversion writes. storeValue
 * picks its branch by the type the value holds: numbers go into the integer or real slot, strings
 * and binary data are only pointed at, and the rest is first written as text into own, which
 * setText then points at. A reader must look only at the slot that kind names, since the others
 * keep what an earlier value left there.
 */
#include "convert/stored_value.h"

#include "export/exact_text.h"
#include "export/json_lines_writer.h"

#include <cmath>
#include <type_traits>

namespace kova::convert {
namespace {

// Call this only once own has its final text: bytes is a view of it, and a later append could move
// the buffer and leave the view dangling.
void setText(StoredValue& out)
{
    out.kind = StoredValue::Kind::Text;
    out.bytes = out.own;
}

} // namespace

void storeValue(const jet::Value& value, StoredValue& out)
{
    // The append helpers below add to the end, so text left from the value before would otherwise
    // stay in front.
    out.own.clear();
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.kind = StoredValue::Kind::Null;
            } else if constexpr (std::is_same_v<T, bool>) {
                out.kind = StoredValue::Kind::Integer;
                out.integer = v ? 1 : 0;
            } else if constexpr (std::is_integral_v<T>) {
                out.kind = StoredValue::Kind::Integer;
                out.integer = v;
            } else if constexpr (std::is_floating_point_v<T>) {
                if (std::isnan(v)) {
                    // Only NaN becomes text; the infinities go on to the branch below and stay
                    // reals.
                    out.own = "nan";
                    setText(out);
                } else {
                    out.kind = StoredValue::Kind::Real;
                    // SQLite keeps a whole REAL as an integer, so -0 comes back as 0: sent as 0.
                    out.real = v == 0 ? 0.0 : static_cast<double>(v);
                }
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                exporting::appendCurrency(out.own, v);
                setText(out);
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                out.own = jet::decimalText(v);
                setText(out);
            } else if constexpr (std::is_same_v<T, jet::DateTime> || std::is_same_v<T, jet::ExtendedDateTime>) {
                exporting::appendDate(out.own, v);
                setText(out);
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                out.own = jet::guidText(v);
                setText(out);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.kind = StoredValue::Kind::Text;
                out.bytes = v;
            } else if constexpr (std::is_same_v<T, jet::Binary>) {
                out.kind = StoredValue::Kind::Blob;
                out.bytes = std::string_view(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size());
            } else {
                // Passes the whole value, not v, because appendJsonValue does its own visit.
                exporting::appendJsonValue(out.own, value);
                setText(out);
            }
        },
        value);
}

} // namespace kova::convert
