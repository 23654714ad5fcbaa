#include "export/record_writer.h"

#include "export/csv_writer.h"
#include "export/json_array_writer.h"
#include "export/json_lines_writer.h"

#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace kova::exporting {
namespace {

// Names compare as Access compares them, without regard to case (of ASCII letters, as the
// program looks tables up).
std::string folded(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// Each name of a field is reserved first, so that a renamed one never takes a later field's own
// name; the number to try next is kept for each name, so that the cost stays linear however many
// fields share one name.
std::vector<std::string> exportedNames(const std::vector<dao::FieldDef>& fields)
{
    std::unordered_set<std::string> reserved;
    for (const dao::FieldDef& field : fields)
        reserved.insert(folded(field.name));
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, int> next;
    std::vector<std::string> names;
    names.reserve(fields.size());
    for (const dao::FieldDef& field : fields) {
        const std::string key = folded(field.name);
        if (taken.insert(key).second) {
            names.push_back(field.name);
            continue;
        }
        int& number = next.try_emplace(key, 2).first->second;
        for (;; ++number) {
            std::string name = field.name + " (" + std::to_string(number) + ")";
            const std::string nameKey = folded(name);
            if (!reserved.contains(nameKey) && taken.insert(nameKey).second) {
                names.push_back(std::move(name));
                break;
            }
        }
    }
    return names;
}

std::optional<std::size_t> fieldIndex(const std::vector<dao::FieldDef>& fields, std::string_view name)
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return i;
    const std::string key = folded(name);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (folded(fields[i].name) == key)
            return i;
    return std::nullopt;
}

std::unique_ptr<RecordWriter> newRecordWriter(Format format, const std::vector<dao::FieldDef>& fields)
{
    switch (format) {
    case Format::Csv: return std::make_unique<CsvWriter>(fields);
    case Format::JsonLines: return std::make_unique<JsonLinesWriter>(fields);
    case Format::Json: return std::make_unique<JsonArrayWriter>(fields);
    }
    return nullptr;
}

} // namespace kova::exporting
