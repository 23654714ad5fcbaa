#include "platform/dao/open_files.h"

#include "platform/dao/field_type.h"
#include "platform/dao/password_store.h"
#include "platform/files/open_beneath.h"
#include "platform/files/windows_path.h"

#include <cctype>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace kova::dao {
namespace {

namespace fs = std::filesystem;

std::string lowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The drive and names of a link's path: "X:..." on drive X, "\..." (one backslash) on drive C.
// Nothing for a path of any other kind: a native path, a UNC path ("\\" or "//"), a relative path.
std::optional<files::DrivePath> onDrive(const std::string& target)
{
    const bool onDrive = target.size() >= 2 && isAsciiLetter(target[0]) && target[1] == ':';
    const bool onDriveC = target.starts_with('\\') && !(target.size() >= 2 && isSeparator(target[1]));
    if (!onDrive && !onDriveC)
        return std::nullopt;
    return files::splitDrivePath(target);
}

// The link's file name: the last component of its path; empty when that is no file name.
std::string fileName(const std::string& target)
{
    const std::size_t slash = target.find_last_of(":\\/");
    std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    return name == "." || name == ".." ? std::string() : name;
}

// A link's file as looked for beneath `folder` (whose own path is followed as it is), and its
// path as found.
struct Found {
    files::Beneath beneath;
    fs::path path;
};

Found lookBeneath(const fs::path& folder, const std::vector<std::string>& names)
{
    const files::OwnFile opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!opened)
        return {};
    files::Beneath beneath = files::openBeneath(opened.get(), names);
    fs::path path = folder / beneath.relative;
    return {std::move(beneath), std::move(path)};
}

// Nothing when `found` may be read, else why its link is not followed: a path that leads outside
// `where` (a drive's folder or the database's folder), or through too many links.
std::optional<DaoError> refusal(const Found& found, const std::string& target, const std::string& where)
{
    using Outcome = files::Beneath::Outcome;
    const std::string path = "The path '" + target + "' that the linked table uses";
    if (found.beneath.outcome == Outcome::Outside)
        return DaoError(kInvalidPath,
                        path + " leads outside " + where + " through a symbolic link; it is not followed.");
    if (found.beneath.outcome == Outcome::Refused)
        return DaoError(kInvalidPath, path + " goes through more than " + std::to_string(files::kMaxPathLinks)
                                          + " symbolic links, or into /proc, in " + where + "; it is not followed.");
    return std::nullopt;
}

} // namespace

OpenFiles::OpenFiles(std::shared_ptr<jet::Database> database)
    : self_(std::make_shared<File>(std::move(database)))
{
    struct stat st {};
    if (::stat(self_->database->path().c_str(), &st) == 0)
        selfId_ = FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

OpenFiles::~OpenFiles() = default;

TableSource OpenFiles::linkedSource(const jet::CatalogEntry& link)
{
    const jet::LinkSource& source = *link.link;
    const std::shared_ptr<File> linked = file(source.database);
    const jet::CatalogEntry* entry = find(*linked, source.foreignName);
    if (!entry)
        throw DaoError(kInputTableNotFound, "The linked table '" + link.name + "' names a table '" + source.foreignName
                                                + "' that '" + source.database + "' does not hold.");
    if (entry->type != jet::ObjectType::LocalTable)
        throw DaoError(kInputTableNotFound, "The linked table '" + link.name + "' names '" + source.foreignName
                                                + "' in '" + source.database
                                                + "', which is a linked table itself; links are followed one level only.");
    try {
        return TableSource{linked->database, linked->database->table(*entry), entry};
    } catch (const jet::Error& e) {
        throw fromEngine(e);
    }
}

void OpenFiles::renewPointedBudgets()
{
    self_->database->renewPointedBudget();
    for (auto& [id, opened] : byId_)
        if (const auto* file = std::get_if<std::shared_ptr<File>>(&opened))
            (*file)->database->renewPointedBudget();
}

std::shared_ptr<const std::vector<FieldDef>> OpenFiles::fields(const TableSource& source)
{
    if (auto it = fields_.find(source.table); it != fields_.end())
        return it->second;
    std::vector<FieldDef> out;
    out.reserve(source.table->def.columns.size());
    for (std::size_t i = 0; i < source.table->def.columns.size(); ++i)
        out.push_back({source.table->def.columns[i].name, fieldType(*source.table, i)});
    auto made = std::make_shared<const std::vector<FieldDef>>(std::move(out));
    fields_.emplace(source.table, made);
    return made;
}

std::shared_ptr<OpenFiles::File> OpenFiles::file(const std::string& target)
{
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) {
        if (byTarget_.size() >= kMaxLinkPaths)
            throw DaoError(kCannotOpenMoreDatabases, "Cannot look for the file '" + target
                                                         + "' that the linked table uses: the tables of this database "
                                                           "already name "
                                                         + std::to_string(kMaxLinkPaths) + " different paths.");
        it = byTarget_.emplace(target, open(target)).first;
    }
    if (const auto* error = std::get_if<DaoError>(&it->second))
        throw *error;
    return std::get<std::shared_ptr<File>>(it->second);
}

// The file is opened as it was found, by its descriptor, so that nothing can change between
// finding it and reading it.
OpenFiles::Opened OpenFiles::open(const std::string& target)
{
    const DaoError notFound(kFileNotFound, "Could not find the file '" + target + "' that the linked table uses.");
    if (target.find('\0') != std::string::npos)
        return notFound;
    Found found;
    if (const std::optional<files::DrivePath> drive = onDrive(target)) {
        if (const std::optional<fs::path> root = files::driveFolder(drive->letter)) {
            found = lookBeneath(*root, drive->names);
            if (std::optional<DaoError> refused = refusal(found, target, std::string("drive ") + drive->letter + ":"))
                return *refused;
        }
    }
    if (found.beneath.outcome == files::Beneath::Outcome::Missing) {
        const std::string name = fileName(target);
        if (name.empty())
            return notFound;
        // The database's own name next to it is the database, by whatever name it was opened
        // (/proc/self/fd/N is no file of its folder that could be looked up).
        if (name == database()->path().filename())
            return self_;
        const fs::path folder = database()->path().parent_path();
        found = lookBeneath(folder.empty() ? fs::path(".") : folder, {name});
        if (std::optional<DaoError> refused = refusal(found, target, "the database's folder"))
            return *refused;
    }
    struct stat st {};
    if (found.beneath.outcome != files::Beneath::Outcome::Opened || ::fstat(found.beneath.file.get(), &st) != 0)
        return notFound;
    const FileId id{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    if (id == selfId_)
        return self_;
    if (auto known = byId_.find(id); known != byId_.end())
        return known->second;
    if (byId_.size() >= kMaxLinkedFiles)
        return DaoError(kCannotOpenMoreDatabases, "Cannot open the file '" + target + "' that the linked table uses: "
                                                      "the tables of this database already link to "
                                                      + std::to_string(kMaxLinkedFiles) + " other files.");
    Opened opened = [&]() -> Opened {
        try {
            // A protected file opens with the password given for it earlier in this run.
            return std::make_shared<File>(std::make_shared<jet::Database>(
                found.beneath.file.release(), found.path, PasswordStore::instance().find(found.path)));
        } catch (const jet::Error& e) {
            return fromEngine(e);
        }
    }();
    byId_.emplace(id, opened);
    return opened;
}

const jet::CatalogEntry* OpenFiles::find(File& file, const std::string& name)
{
    const std::vector<jet::CatalogEntry>& tables = file.database->tables();
    if (!file.indexed) {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            file.exact.try_emplace(tables[i].name, i);
            file.folded.try_emplace(lowerCase(tables[i].name), i);
        }
        file.indexed = true;
    }
    if (auto it = file.exact.find(name); it != file.exact.end())
        return &tables[it->second];
    if (auto it = file.folded.find(lowerCase(name)); it != file.folded.end())
        return &tables[it->second];
    return nullptr;
}

} // namespace kova::dao
