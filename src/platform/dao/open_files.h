#pragma once
// The files that an open database reads, and what is made from them once: the database itself,
// the files that its linked tables name, and the field list of each table definition. All the
// table definitions of one open database share one OpenFiles.
//
// A linked table names its file by a Windows path. The path goes through the drive mapping only
// ("X:\a\b.mdb", or "\a\b.mdb" on drive C); a native path ("/net/host/b.mdb"), a UNC path
// ("\\server\share\b.mdb") or a relative one is never looked up as it stands. The file is looked
// up beneath the drive's folder and nowhere else (files::openBeneath): symbolic links that stay
// beneath it are followed, and a path that leaves it through a link (an absolute link such as
// Wine's dosdevices\z: -> /, a `..` above the folder), goes through more than 40 links (a loop)
// or into /proc is refused with "invalid path" for its table, and nothing of it is opened.
// Failing the drive, a file of the same name next to the database is taken, under the same rule
// beneath the database's folder; the database's own name there is the database itself. The file
// found is opened as it was found, by its descriptor, and known by its identity (device and
// inode): a link to the database itself, whatever name it uses, reads the open database; every
// other file is opened once, and at most kMaxLinkedFiles of them per database (and kMaxLinkPaths
// different paths).
// Links are followed one level only: a link to a table that is itself linked is an error.

#include "platform/dao/dao_error.h"
#include "platform/dao/table_def.h"
#include "platform/dao/table_source.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kova::dao {

class OpenFiles {
public:
    // Files other than the database itself that the links of one database may open; a link to
    // a further file fails with an error for its table.
    static constexpr std::size_t kMaxLinkedFiles = 64;
    // Different paths that the links of one database may name. Each costs a look-up beneath a
    // folder (one system call; a listing of a folder per name missing with the exact case, and at
    // most 40 links followed); a file never holds more than a few, so a link past them fails with
    // an error for its table.
    static constexpr std::size_t kMaxLinkPaths = 256;

    explicit OpenFiles(std::shared_ptr<jet::Database> database);
    ~OpenFiles();
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;

    const std::shared_ptr<jet::Database>& database() const { return self_->database; }

    // Where the records of the linked table `link` (catalog type 6) are; raises DaoError when
    // its file cannot be found or opened, lacks the table, or holds it as a link itself.
    TableSource linkedSource(const jet::CatalogEntry& link);

    // Renews the budget for what records reach through pointers in the database and in every
    // file its links opened (jet::Database::renewPointedBudget).
    void renewPointedBudgets();

    // The fields of a table definition, made once for all the tables that read it.
    std::shared_ptr<const std::vector<FieldDef>> fields(const TableSource& source);

    // The database's file and every other file its links have tried, by identity (device, inode).
    std::vector<std::pair<unsigned long long, unsigned long long>> fileIds() const
    {
        std::vector<std::pair<unsigned long long, unsigned long long>> ids;
        if (selfId_)
            ids.emplace_back(selfId_->device, selfId_->inode);
        for (const auto& [id, opened] : byId_)
            ids.emplace_back(id.device, id.inode);
        return ids;
    }

private:
    struct FileId {
        unsigned long long device;
        unsigned long long inode;
        auto operator<=>(const FileId&) const = default;
    };
    // An open file and its tables by name, indexed on the first link into it.
    struct File {
        explicit File(std::shared_ptr<jet::Database> opened) : database(std::move(opened)) {}
        std::shared_ptr<jet::Database> database;
        bool indexed = false;
        std::unordered_map<std::string, std::size_t> exact;  // name -> catalog index
        std::unordered_map<std::string, std::size_t> folded; // name in lower case -> catalog index
    };
    using Opened = std::variant<std::shared_ptr<File>, DaoError>;

    std::shared_ptr<File> file(const std::string& target);
    Opened open(const std::string& target);
    const jet::CatalogEntry* find(File& file, const std::string& name);

    std::shared_ptr<File> self_;
    std::optional<FileId> selfId_; // nothing when the database's path cannot be looked up
    std::map<std::string, Opened> byTarget_; // every link target asked for, with its outcome
    std::map<FileId, Opened> byId_;          // every other file tried
    std::map<std::shared_ptr<const jet::TableInfo>, std::shared_ptr<const std::vector<FieldDef>>,
             std::owner_less<>>
        fields_;
};

} // namespace kova::dao
