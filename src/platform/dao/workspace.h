#pragma once
// The engine's entry point: DBEngine.Workspaces(0).OpenDatabase(path). Paths are Windows paths
// as the user gives them (drive letters mapped to folders) or native paths; blanks at the end
// of the path are ignored.

#include "platform/dao/database.h"

#include <memory>
#include <string_view>

namespace kova::dao {

// The native file a database path names; raises DaoError for a path that cannot name one.
std::filesystem::path databaseFile(std::string_view path);

class Workspace {
public:
    // Raises DaoError with the reason when the database does not open; a protected file that
    // needs a password, or is given a wrong one, raises kNotAValidPassword. `password` as for
    // Database.
    std::shared_ptr<Database> openDatabase(std::string_view path, std::string_view password = {});
};

class DBEngine {
public:
    // Only the first workspace exists.
    static Workspace& workspace(int index);
};

} // namespace kova::dao
