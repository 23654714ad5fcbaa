#pragma once
// A table of a database as its TableDefs collection gives it: name, attributes, fields, and
// where its records are. A table linked to another Access file finds that file when its fields
// or records are first asked for, so that a missing link never fails the opening of the database
// (OpenFiles follows the link).

#include "platform/dao/table_design.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kova::jet {
struct CatalogEntry;
}

namespace kova::dao {

// Attribute bits beyond the catalog's own flags.
inline constexpr std::uint32_t kSystemObject = 0x80000002;
inline constexpr std::uint32_t kAttachedTable = 0x40000000;
inline constexpr std::uint32_t kAttachedOdbc = 0x20000000;

// Where a linked table's records are: a table of another Access file, or of an ODBC source.
struct LinkTarget {
    std::string database; // the file as the link names it (empty for an ODBC source)
    std::string table;    // the table's name there
    std::string connect;  // the stored connect string
};

struct FieldDef {
    std::string name;
    int type;
};

class OpenFiles;
class Recordset;
struct TableSource;

class TableDef {
public:
    // `entry` is one of the catalog entries of the database that `files` holds open; both belong
    // to the Database whose TableDefs collection holds this table definition. A table costs these
    // two pointers, 16 bytes: a catalog may list a great many tables. Its fields are kept by
    // `files`, once for every table of the same definition.
    TableDef(OpenFiles& files, const jet::CatalogEntry& entry);

    const std::string& name() const;
    std::uint32_t attributes() const;
    // What a linked table names as its source, as stored; nothing for a local table.
    std::optional<LinkTarget> link() const;
    // In design order (the order of the definition's column descriptors, as Access shows them,
    // not the order of the columns' numbers). Raises DaoError when the table's definition cannot
    // be read (a damaged page, a missing link).
    const std::vector<FieldDef>& fields();
    // The table's design, read anew at each call and not kept: the fields in the order of fields()
    // with their properties, the table's properties and its indexes. A table linked to another
    // Access file gives the design of the table there; one linked through ODBC, its local
    // definition. Raises DaoError as fields() does; damaged properties or indexes leave their
    // error in the design instead.
    TableDesign design();
    // A record set on the table's records, the one way to them. Raises DaoError for an ODBC link,
    // a link that cannot be followed, or records that cannot be read.
    std::unique_ptr<Recordset> openRecordset();
    // The file that holds the records: the database's own, or the file a linked table's link
    // names. Raises DaoError as openRecordset does.
    const std::filesystem::path& recordsFile();
    // Tables of equal keys read the same records: the same definition of the same file. A hook
    // for the fuzzer, which reads each set of records once; the programs do not use it.
    std::pair<const void*, const void*> recordsKey();

private:
    friend class Database; // orders its tables by their entries' places in the catalog

    TableSource source();
    TableSource definition();

    OpenFiles* files_;
    const jet::CatalogEntry* entry_;
};

} // namespace kova::dao
