/*
 * Turns a user's path into an existing native file before a Database is constructed on it, so a
 * path that fails the checks raises DaoError first.
 */
#include "platform/dao/workspace.h"

#include "platform/dao/dao_error.h"
#include "platform/files/windows_path.h"

namespace kova::dao {

std::filesystem::path databaseFile(std::string_view path)
{
    const std::string trimmed = files::trimTrailingBlanks(path);
    if (trimmed.empty())
        throw DaoError(kInvalidPath, "No database file was named.");
    std::filesystem::path file;
    try {
        file = files::resolveWindowsPath(trimmed);
    } catch (const files::PathError& e) {
        throw DaoError(kInvalidPath, e.what());
    }
    // With an error code these checks do not throw: a path whose status cannot be read counts as
    // not existing and gives kFileNotFound.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        throw DaoError(kFileNotFound, "Could not find file '" + trimmed + "'.");
    if (std::filesystem::is_directory(file, ec))
        throw DaoError(kFileNotFound, "'" + trimmed + "' is a folder, not a database file.");
    return file;
}

std::shared_ptr<Database> Workspace::openDatabase(std::string_view path, std::string_view password)
{
    return std::make_shared<Database>(databaseFile(path), password, files::trimTrailingBlanks(path));
}

Workspace& DBEngine::workspace(int index)
{
    // Built on the first call, even one whose index is then refused; index 0 gives this same
    // object each time.
    static Workspace first;
    if (index != 0)
        throw DaoError(kItemNotFound, "Item not found in this collection.");
    return first;
}

} // namespace kova::dao
