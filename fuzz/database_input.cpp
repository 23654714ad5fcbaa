// The database target: the input is listed as the table list lists it, its relationships and
// saved queries are read, then every table's design (fields, properties, indexes) is read and
// every record of every table is read as the record viewer reads it, linked tables included.
// Then the input is read once more by a salvage read, every table and the account of what it lost.

#include "inputs.h"

#include "export/record_writer.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/record_count.h"
#include "platform/dao/salvage_database.h"
#include "platform/dao/table_design.h"
#include "tables/table_listing.h"
#include "viewer/value_text.h"

#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kova::fuzz {
namespace {

// The fuzzer's own set of files, all in memory: the input, and a copy of it that stands for
// another file. Each sits at a fixed descriptor, so that the names a kept input's links use
// (/proc/self/fd/200, C:\201) name the same file in every run. The engine reads them with the
// same open and pread calls as a database on disk, and nothing is left behind when a run ends
// early.
class InputFiles {
public:
    static constexpr int kInput = 200;
    static constexpr int kCopy = 201;

    InputFiles() : input_(create(kInput)), copy_(create(kCopy)) {}
    InputFiles(const InputFiles&) = delete;
    InputFiles& operator=(const InputFiles&) = delete;
    ~InputFiles()
    {
        ::close(input_);
        ::close(copy_);
    }

    // Replaces the files' bytes; returns the name to open the input by.
    std::string hold(std::span<const std::uint8_t> bytes)
    {
        write(input_, bytes);
        write(copy_, bytes);
        return "/proc/self/fd/" + std::to_string(input_);
    }

private:
    static int create(int descriptor)
    {
        const int fd = ::memfd_create("kova-fuzz-input", MFD_CLOEXEC);
        const int fixed = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, descriptor);
        if (fd >= 0)
            ::close(fd);
        if (fixed != descriptor)
            throw std::runtime_error("cannot hold an in-memory input file at descriptor " + std::to_string(descriptor));
        return fixed;
    }

    static void write(int fd, std::span<const std::uint8_t> bytes)
    {
        if (::ftruncate(fd, 0) != 0)
            throw std::runtime_error("cannot empty an in-memory input file");
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                throw std::runtime_error("cannot write an in-memory input file");
            done += static_cast<std::size_t>(n);
        }
    }

    int input_;
    int copy_;
};

// While a read lasts, drive C is /proc/self/fd and no other drive is mapped, so that a link
// reaches the in-memory files (C:\200, or 200 next to the input) and no file on disk. The
// variables are put back afterwards.
class DriveGuard {
public:
    DriveGuard()
    {
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            const std::string name = std::string("KOVA_DRIVE_") + letter;
            if (const char* value = std::getenv(name.c_str()))
                saved_.emplace_back(name, value);
            ::unsetenv(name.c_str());
        }
        ::setenv("KOVA_DRIVE_C", "/proc/self/fd", 1);
    }
    DriveGuard(const DriveGuard&) = delete;
    DriveGuard& operator=(const DriveGuard&) = delete;
    ~DriveGuard()
    {
        ::unsetenv("KOVA_DRIVE_C");
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Every record of the table and every field's value text, as the record viewer moves through
// them. The record count must agree with the records that moving finds.
void readRecords(dao::DataControl& data)
{
    dao::Recordset& records = data.recordset();
    const std::int64_t count = dao::countRecords(records);
    for (std::int64_t i = 0; i < count; ++i) {
        if (records.eof())
            throw std::logic_error("fewer records than the record count");
        for (int f = 0; f < records.fieldCount(); ++f) {
            const dao::Field field = records.field(f);
            viewer::valueText(field.type, field.value);
        }
        records.move(1);
    }
    if (!records.eof())
        throw std::logic_error("more records than the record count");
}

// Every record once more as kova-export writes it, in both formats: complex fields' content
// (attached files, multi-values, version histories) as JSON arrays and as the viewer's text.
void exportRecords(dao::Recordset& records)
{
    for (const exporting::Format format : {exporting::Format::Csv, exporting::Format::JsonLines}) {
        exporting::Output out(-1, "nowhere");
        const auto writer = exporting::newRecordWriter(format, records.fields());
        records.readRecords(0, [&](std::vector<dao::Variant>& values) {
            writer->record(out, values);
            out.text.clear();
            return true;
        });
    }
}

// Every table of a salvage read, its fields and the records that read whole, then the rows lost
// outside any table. Only a file that cannot be read at all is refused.
void salvageDatabase(const std::string& path)
{
    try {
        dao::SalvageDatabase database(path);
        for (int i = 0; i < database.tableDefCount(); ++i) {
            std::size_t fields = 0;
            try {
                fields = database.tableDef(i).fields().size();
            } catch (const dao::DaoError&) {
                // A table whose definition is lost reads no record.
            }
            std::uint64_t records = 0;
            const jet::TableAccount account = database.readRecords(i, [&](std::vector<dao::Variant>& values) {
                if (values.size() != fields)
                    throw std::logic_error("a salvaged record whose values are not its table's fields");
                ++records;
            });
            if (account.read != records)
                throw std::logic_error("a salvage account that does not count the records it handed on");
        }
        database.orphans();
    } catch (const dao::DaoError&) {
        // The file cannot be read at all.
    }
}

} // namespace

void readDatabase(std::span<const std::uint8_t> input)
{
    static InputFiles files;
    const std::string path = files.hold(input);
    const DriveGuard drives;
    try {
        dao::DataControl data;
        const tables::TableListing listing = tables::listTables(path, data);
        dao::Database& database = *listing.database;
        // The relationships and saved queries, read whole; what is damaged gives its error in place.
        database.relations();
        database.queryDefs();
        // Tables that read the same definition of the same file (links, shared definitions) have
        // the same records: those are read once.
        std::set<std::pair<const void*, const void*>> read;
        for (int i = 0; i < database.tableDefCount(); ++i) {
            dao::TableDef& table = database.tableDef(i);
            try {
                table.fields();
                // Damaged properties or indexes are errors within the design, never raised.
                const dao::TableDesign design = table.design();
                if (design.fields.size() != table.fields().size())
                    throw std::logic_error("a design whose fields are not the table's");
                if (!read.emplace(table.recordsKey()).second)
                    continue;
                data.recordSource = table.name();
                data.refresh();
                readRecords(data);
                exportRecords(data.recordset());
            } catch (const dao::DaoError&) {
                // A damaged table fails on its own; the lister and the viewer go on with the others.
            }
        }
    } catch (const dao::DaoError&) {
        // The file is refused.
    }
    salvageDatabase(path);
}

} // namespace kova::fuzz
