#include "platform/dao/table_def.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/field_type.h"
#include "platform/files/windows_path.h"

#include <algorithm>
#include <cctype>

namespace kova::dao {
namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The file a link names: the Windows path as it is mapped here, else a file of the same name
// next to the linking database.
std::filesystem::path linkedFile(const std::string& target, const std::filesystem::path& linking)
{
    std::error_code ec;
    try {
        std::filesystem::path mapped = files::resolveWindowsPath(target);
        if (std::filesystem::is_regular_file(mapped, ec))
            return mapped;
    } catch (const files::PathError&) {
    }
    std::string base = target.substr(target.find_last_of("\\/") == std::string::npos ? 0 : target.find_last_of("\\/") + 1);
    const std::filesystem::path folder = linking.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (sameName(entry.path().filename().string(), base) && entry.is_regular_file(ec))
            return entry.path();
    throw DaoError(kFileNotFound, "Could not find the file '" + target + "' that the linked table uses.");
}

} // namespace

TableDef::TableDef(std::shared_ptr<jet::Database> database, jet::CatalogEntry entry)
    : database_(std::move(database)), entry_(std::move(entry))
{
}

std::uint32_t TableDef::attributes() const
{
    std::uint32_t attributes = entry_.flags;
    // The engine reserves the MSys prefix for its own tables, whatever their stored flags say.
    if (entry_.name.size() >= 4 && sameName(std::string_view(entry_.name).substr(0, 4), "MSys"))
        attributes |= kSystemObject;
    if (entry_.type == jet::ObjectType::LinkedTable)
        attributes |= kAttachedTable;
    if (entry_.type == jet::ObjectType::OdbcTable)
        attributes |= kAttachedOdbc;
    return attributes;
}

TableSource TableDef::source()
{
    if (entry_.type == jet::ObjectType::OdbcTable)
        throw DaoError(kOdbcFailed, "The table '" + entry_.name
                                        + "' is linked to an ODBC data source; its records cannot be read here.");
    return definition();
}

TableSource TableDef::definition()
{
    if (source_)
        return *source_;
    try {
        if (entry_.type != jet::ObjectType::LinkedTable) {
            source_ = TableSource{database_, database_->table(entry_)};
        } else {
            auto linked = std::make_shared<jet::Database>(linkedFile(entry_.database, database_->path()));
            const jet::CatalogEntry* found = nullptr;
            for (const auto& e : linked->tables())
                if (e.type == jet::ObjectType::LocalTable && sameName(e.name, entry_.foreignName))
                    found = &e;
            if (!found)
                throw DaoError(kInputTableNotFound, "The linked table '" + entry_.name + "' names a table '"
                                                        + entry_.foreignName + "' that '" + entry_.database
                                                        + "' does not hold.");
            source_ = TableSource{linked, linked->table(*found)};
        }
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
    return *source_;
}

const std::vector<FieldDef>& TableDef::fields()
{
    if (!fields_) {
        TableSource s = definition();
        std::vector<FieldDef> out;
        for (std::size_t i = 0; i < s.table->def.columns.size(); ++i)
            out.push_back({s.table->def.columns[i].name, fieldType(*s.table, i)});
        fields_ = std::move(out);
    }
    return *fields_;
}

} // namespace kova::dao
