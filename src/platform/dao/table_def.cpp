/*
 * Answers questions about one catalog table from two borrowed pointers, its catalog entry and the
 * set of open files. The name, attributes and link come straight from the entry and open nothing.
 * The rest goes through definition(), which follows a link to another Access file or looks the
 * table up in the open database. Calls that need the records themselves pass through source()
 * first, which turns ODBC links away.
 */
#include "platform/dao/table_def.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/design_reader.h"
#include "platform/dao/open_files.h"
#include "platform/dao/recordset.h"
#include "platform/dao/table_source.h"

#include <algorithm>
#include <cctype>

namespace kova::dao {
namespace {

// The size test comes first because std::equal reads as many characters of b as a has. The casts
// keep bytes above 127 from reaching tolower as negative values.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

TableDef::TableDef(OpenFiles& files, const jet::CatalogEntry& entry) : files_(&files), entry_(&entry)
{
}

std::uint32_t TableDef::attributes() const
{
    // Bits only add up: a linked table "msysA" with stored flags 0 gives 0x80000002 | 0x40000000 =
    // 0xC0000002.
    std::uint32_t attributes = entry_->flags;
    // The engine reserves the MSys prefix for its own tables, whatever their stored flags say.
    if (entry_->name.size() >= 4 && sameName(std::string_view(entry_->name).substr(0, 4), "MSys"))
        attributes |= kSystemObject;
    if (entry_->type == jet::ObjectType::LinkedTable)
        attributes |= kAttachedTable;
    if (entry_->type == jet::ObjectType::OdbcTable)
        attributes |= kAttachedOdbc;
    return attributes;
}

std::optional<LinkTarget> TableDef::link() const
{
    if (!entry_->link)
        return std::nullopt;
    return LinkTarget{entry_->link->database, entry_->link->foreignName, entry_->link->connect};
}

const std::string& TableDef::name() const
{
    return entry_->name;
}

TableSource TableDef::source()
{
    if (entry_->type == jet::ObjectType::OdbcTable)
        throw DaoError(kOdbcFailed, "The table '" + entry_->name
                                        + "' is linked to an ODBC data source; its records cannot be read here.");
    return definition();
}

// The definition is looked up again each time, in what the engine and the open files keep:
// read once, and shared by every table that names it.
TableSource TableDef::definition()
{
    // An ODBC table does not branch off here: its definition comes from the local database, so
    // fields() and design() work without its records.
    if (entry_->type == jet::ObjectType::LinkedTable)
        return files_->linkedSource(*entry_);
    try {
        return TableSource{files_->database(), files_->database()->table(*entry_), entry_};
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
}

std::unique_ptr<Recordset> TableDef::openRecordset()
{
    // fields() does not refuse an ODBC link, so an unreadable local definition raises its error
    // before source() can raise kOdbcFailed.
    const std::vector<FieldDef>& fieldDefs = fields();
    return std::make_unique<Recordset>(source(), fieldDefs);
}

const std::filesystem::path& TableDef::recordsFile()
{
    return source().database->path();
}

std::pair<const void*, const void*> TableDef::recordsKey()
{
    const TableSource s = source();
    // The addresses serve for comparison only and keep neither object alive.
    return {s.database.get(), s.table.get()};
}

TableDesign TableDef::design()
{
    return readDesign(definition());
}

const std::vector<FieldDef>& TableDef::fields()
{
    return *files_->fields(definition());
}

} // namespace kova::dao
