/*
 * Reads a table forward from one record until a wanted field's whole text holds the searched text.
 * The reader drives the scan; the callback ends it by returning false.
 */
#include "grid/record_search.h"

#include "grid/cell_text.h"

namespace kova::grid {

std::optional<std::int64_t> findRecord(TableReader& reader, const SearchRequest& request, const std::atomic<bool>& cancelled,
                                       std::atomic<std::int64_t>& done)
{
    const std::vector<dao::FieldDef>& fields = reader.fields();
    std::optional<std::int64_t> found;
    // Kept in step with the reader by hand: after = -1 starts at record 0, after = 9 at record 10.
    std::int64_t record = request.after + 1;
    reader.readRecords(record, [&](std::vector<dao::Variant>& values) {
        if (cancelled)
            return false;
        for (std::size_t i = 0; i < values.size() && i < fields.size(); ++i) {
            if (request.column >= 0 && static_cast<std::size_t>(request.column) != i)
                continue;
            if (wholeText(fields[i].type, values[i]).contains(request.text, Qt::CaseInsensitive)) {
                found = record;
                return false;
            }
        }
        ++record;
        ++done;
        return true;
    });
    // A match is dropped too when cancellation arrived after it was found.
    return cancelled ? std::nullopt : found;
}

} // namespace kova::grid
