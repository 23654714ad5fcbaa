// The database target: the input is opened as a database file and read as the table lister and
// the record viewer read it.

#include "inputs.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/workspace.h"
#include "viewer/value_text.h"

#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace kova::fuzz {
namespace {

// The input as a file the program can open by name: an in-memory file named through
// /proc/self/fd and rewritten for each input. The engine reads it with the same open and pread
// calls as a database on disk, and nothing is left behind when a run ends early.
class InputFile {
public:
    InputFile() : fd_(::memfd_create("kova-fuzz-input", MFD_CLOEXEC))
    {
        if (fd_ < 0)
            throw std::runtime_error("cannot create the in-memory input file");
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { ::close(fd_); }

    // Replaces the file's bytes; returns the name to open it by.
    std::string hold(std::span<const std::uint8_t> bytes)
    {
        if (::ftruncate(fd_, 0) != 0)
            throw std::runtime_error("cannot empty the in-memory input file");
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                throw std::runtime_error("cannot write the in-memory input file");
            done += static_cast<std::size_t>(n);
        }
        return "/proc/self/fd/" + std::to_string(fd_);
    }

private:
    int fd_;
};

// Every record of the table and every field's value text, as the record viewer moves through
// them. The record count must agree with the records that moving finds.
void readRecords(dao::DataControl& data)
{
    dao::Recordset& records = data.recordset();
    if (records.bof() && records.eof())
        return;
    records.moveLast();
    records.moveFirst();
    const std::int64_t count = records.recordCount();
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

} // namespace

void readDatabase(std::span<const std::uint8_t> input)
{
    static InputFile file;
    const std::string path = file.hold(input);
    try {
        std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(path);
        dao::DataControl data;
        data.databaseName = path;
        for (int i = 0; i < database->tableDefCount(); ++i) {
            dao::TableDef& table = database->tableDef(i);
            // A table linked to another file reads that file, not the input.
            if (table.attributes() & dao::kAttachedTable)
                continue;
            try {
                table.fields();
                data.recordSource = table.name();
                data.refresh();
                readRecords(data);
            } catch (const dao::DaoError&) {
                // A damaged table fails on its own; the lister and the viewer go on with the others.
            }
        }
    } catch (const dao::DaoError&) {
        // The file is refused.
    }
}

} // namespace kova::fuzz
