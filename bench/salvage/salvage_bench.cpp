// kova-salvage-bench: the figures of the salvage benchmark (run).
//
//   kova-salvage-bench normal FILE     reads every record of every table by the normal read
//   kova-salvage-bench salvage FILE    reads every record of every table by salvage
//   kova-salvage-bench generate FILE [ROWS]
//                                      writes the generated database of the damaged copies (the
//                                      table Orders of ROWS records, 20 000 by default)
//   kova-salvage-bench copies WORK MAX_PER_FILE [--cuts] FILE [[--cuts] FILE...]
//       damages copies of each FILE (zeroed and random pages among its tables' data pages, each
//       table definition zeroed, the catalog's definition zeroed, stale counts; with --cuts the
//       file cut at and within data pages), salvages each copy in a child process of its own
//       (10 s at most), and compares with the sound file's salvage: a line per file and one for
//       all, tab-separated: file, copies, recoverable, recovered, wrong, crashes, hangs, MB,
//       seconds; then the figures of mdb-export on the same copies (rows, wrong, crashes, hangs,
//       failed tables, tables short with exit 0), then the same six of mdb-reader (through the
//       Node script named by KOVA_BENCH_MDB_READER; all zero when it is not set).
//
// Recoverable: the records of the sound file's user tables whose own page, the page of their bytes and their
// table's definition page are left whole (and, for a cut, lie before it). Records are matched by
// their table's definition page, their page and slot; a record salvaged whose values differ from
// the sound file's, or that the sound file does not hold there, is wrong. For mdb-export and
// mdb-reader, the rows each writes for each table of the sound file (by name) are matched against
// the rows the same reader writes for the sound file: rows that the sound file's own export does
// not hold are wrong.

#include "generator.h"
#include "platform/jet/database.h"
#include "platform/jet/salvage.h"
#include "support/damaged_copy.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace kova;
namespace fs = std::filesystem;
using kova::test::Damage;
using kova::test::DamageKind;

std::vector<std::uint8_t> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int readNormal(const fs::path& file)
{
    jet::Database db(file);
    std::uint64_t records = 0, failed = 0;
    for (const jet::CatalogEntry& entry : db.tables()) {
        if (entry.type != jet::ObjectType::LocalTable)
            continue;
        try {
            const auto info = db.table(entry);
            jet::TableCursor cursor = db.cursor(*info);
            for (std::uint64_t i = 0; cursor.seek(i); ++i) {
                const std::vector<jet::Value> values = db.values(*info, cursor.row());
                records += values.empty() ? 0 : 1;
            }
        } catch (const jet::Error&) {
            ++failed;
        }
    }
    std::cout << records << " records, " << failed << " tables failed\n";
    return 0;
}

int readSalvage(const fs::path& file)
{
    jet::Salvage salvage(file);
    std::uint64_t records = 0, lost = 0;
    for (const jet::CatalogEntry& entry : salvage.tables()) {
        const jet::TableAccount account = salvage.read(entry, [&](jet::SalvagedRecord&) { ++records; });
        lost += account.lost;
    }
    std::cout << records << " records, " << lost << " lost\n";
    return 0;
}

// The generated database of the copies: values in their rows only, so that a cut loses no value
// of a record before it.
int generate(const fs::path& file, std::uint64_t rows)
{
    using generator::ColumnKind;
    generator::TableDescription orders{.name = "Orders", .rows = rows, .seed = 3, .nullRate = 0.1, .deletedRate = 0.05};
    orders.columns = {{"Id", ColumnKind::Long}, {"Name", ColumnKind::Text, 40}, {"Amount", ColumnKind::Currency},
                      {"Day", ColumnKind::DateTime}, {"Done", ColumnKind::YesNo}, {"Ratio", ColumnKind::Double}};
    generator::TableDescription small{.name = "Small", .rows = 300, .seed = 5};
    small.columns = {{"Id", ColumnKind::Long}, {"Name", ColumnKind::Text}};
    generator::writeDatabase({{orders, small}}, file);
    return 0;
}

bool sameValue(const jet::Value& a, const jet::Value& b)
{
    const auto bits = [](const auto* x, const auto* y) { return y && std::memcmp(x, y, sizeof *x) == 0; };
    if (const auto* x = std::get_if<double>(&a))
        return bits(x, std::get_if<double>(&b));
    if (const auto* x = std::get_if<float>(&a))
        return bits(x, std::get_if<float>(&b));
    if (const auto* x = std::get_if<jet::DateTime>(&a))
        return b.index() == a.index() && std::memcmp(&x->days, &std::get<jet::DateTime>(b).days, sizeof x->days) == 0;
    return a == b;
}

using Place = std::tuple<std::uint32_t, std::uint32_t, std::uint16_t>; // definition page, page, slot

struct Sound {
    std::map<Place, std::pair<std::uint32_t, std::vector<jet::Value>>> records; // body page, values
    std::vector<std::uint32_t> dataPages;                                        // pages with records
    std::vector<std::uint32_t> definitions;                                      // of user tables
    std::vector<std::string> names;                                              // of user tables
    std::map<std::string, std::multiset<std::string>> exported;                  // mdb-export's rows
    std::map<std::string, std::multiset<std::string>> readerRows;                // mdb-reader's rows

    bool user(std::uint32_t definition) const
    {
        return std::find(definitions.begin(), definitions.end(), definition) != definitions.end();
    }
};

bool userTable(const jet::CatalogEntry& entry)
{
    return entry.type == jet::ObjectType::LocalTable && !entry.name.starts_with("MSys") && !entry.name.starts_with("f_")
           && !entry.name.starts_with("~");
}

// A peer reader's rows of a table, each apart: the output of `command` (run with a 10 s alarm)
// split at `separator`. `status` gets how it ended: 0 done, 1 failed, 2 crashed, 3 hung.
std::vector<std::string> rowsOf(const std::vector<std::string>& command, char separator, int& status)
{
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(out[0]);
        ::alarm(10);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    status = WIFEXITED(wait) ? (WEXITSTATUS(wait) == 0 ? 0 : 1) : WTERMSIG(wait) == SIGALRM ? 3 : 2;
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        rows.push_back(text.substr(start, end - start));
    return rows;
}

// mdb-export's records of `table` in `file`. Binary values as hex, so that their bytes cannot
// hold the record separator.
std::vector<std::string> mdbExport(const fs::path& file, const std::string& table, int& status)
{
    return rowsOf({"mdb-export", "-H", "-b", "hex", "-R", "\x1e", file, table}, '\x1e', status);
}

// The Node script that writes mdb-reader's rows of a table (bench/salvage/mdb_reader_rows.mjs),
// or nothing when mdb-reader is not measured.
const char* mdbReaderScript()
{
    const char* script = std::getenv("KOVA_BENCH_MDB_READER");
    return script && *script ? script : nullptr;
}

// mdb-reader's rows of `table` in `file`, one JSON array a line. Node's heap is bounded so that
// a runaway allocation on a damaged copy ends the process (counted as a crash) rather than
// taking the machine's memory.
std::vector<std::string> mdbReader(const fs::path& file, const std::string& table, int& status)
{
    return rowsOf({"node", "--max-old-space-size=1024", mdbReaderScript(), file, table}, '\n', status);
}

Sound soundOf(const fs::path& file)
{
    Sound sound;
    jet::Salvage salvage(file);
    std::set<std::uint32_t> pages;
    for (const jet::CatalogEntry& entry : salvage.tables()) {
        // Every table's records are matched (the system tables' too, which a lost catalog
        // brings back as recovered tables); the user tables are damaged and exported.
        const auto definition = static_cast<std::uint32_t>(entry.id);
        salvage.read(entry, [&](jet::SalvagedRecord& r) {
            sound.records[{definition, r.page, r.slot}] = {r.bodyPage, std::move(r.values)};
            if (userTable(entry))
                pages.insert(r.page);
        });
        if (!userTable(entry))
            continue;
        sound.definitions.push_back(definition);
        sound.names.push_back(entry.name);
        int status = 0;
        const std::vector<std::string> rows = mdbExport(file, entry.name, status);
        sound.exported[entry.name] = {rows.begin(), rows.end()};
        if (mdbReaderScript()) {
            const std::vector<std::string> read = mdbReader(file, entry.name, status);
            sound.readerRows[entry.name] = {read.begin(), read.end()};
        }
    }
    sound.dataPages.assign(pages.begin(), pages.end());
    return sound;
}

bool destroyed(const Damage& damage, std::uint32_t page)
{
    switch (damage.kind) {
    case DamageKind::ZeroPage:
    case DamageKind::RandomPage: return page == damage.page;
    case DamageKind::CutInPage:
    case DamageKind::CutAtPage: return page >= damage.page;
    case DamageKind::StaleCount: return false;
    }
    return false;
}

// A peer reader's figures over copies: rows matched, wrong rows, and per table how it ended.
struct PeerFigures {
    std::uint64_t recovered = 0, wrong = 0, crashes = 0, hangs = 0, failedTables = 0, partialZero = 0;

    void add(const PeerFigures& o)
    {
        recovered += o.recovered;
        wrong += o.wrong;
        crashes += o.crashes;
        hangs += o.hangs;
        failedTables += o.failedTables;
        partialZero += o.partialZero;
    }
};

struct Figures {
    std::uint64_t copies = 0, recoverable = 0, recovered = 0, wrong = 0, crashes = 0, hangs = 0;
    double megabytes = 0, seconds = 0;
    PeerFigures exporter, reader; // mdb-export, mdb-reader

    void add(const Figures& o)
    {
        copies += o.copies;
        recoverable += o.recoverable;
        recovered += o.recovered;
        wrong += o.wrong;
        crashes += o.crashes;
        hangs += o.hangs;
        megabytes += o.megabytes;
        seconds += o.seconds;
        exporter.add(o.exporter);
        reader.add(o.reader);
    }
};

// The salvage of one copy in a child process: recovered and wrong records and the time, through
// a pipe; a crash or a hang is the child's end.
void salvageCopy(const fs::path& copy, const Sound& sound, const Damage& damage, Figures& figures)
{
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::alarm(10);
        std::uint64_t recovered = 0, wrong = 0;
        const auto start = std::chrono::steady_clock::now();
        try {
            jet::Salvage salvage(copy);
            for (const jet::CatalogEntry& entry : salvage.tables()) {
                const auto definition = static_cast<std::uint32_t>(entry.id);
                salvage.read(entry, [&](jet::SalvagedRecord& r) {
                    const auto it = sound.records.find({definition, r.page, r.slot});
                    const bool same = it != sound.records.end() && it->second.second.size() == r.values.size()
                                      && std::equal(r.values.begin(), r.values.end(), it->second.second.begin(), sameValue);
                    if (!same)
                        ++wrong;
                    else if (sound.user(definition))
                        ++recovered;
                });
            }
            salvage.orphans();
        } catch (const jet::Error&) {
            // The file cannot be read at all: nothing recovered.
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string line = std::to_string(recovered) + ' ' + std::to_string(wrong) + ' ' + std::to_string(seconds);
        (void)!::write(out[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    if (!WIFEXITED(wait)) {
        (WTERMSIG(wait) == SIGALRM ? figures.hangs : figures.crashes) += 1;
        return;
    }
    std::uint64_t recovered = 0, wrong = 0;
    double seconds = 0;
    std::sscanf(text.c_str(), "%lu %lu %lf", &recovered, &wrong, &seconds);
    figures.recovered += recovered;
    figures.wrong += wrong;
    figures.seconds += seconds;
    (void)damage;
}

// A peer reader's rows of one table of a copy against its rows of the sound file's, as multisets.
void matchRows(const std::vector<std::string>& rows, int status, const std::multiset<std::string>& sound,
               PeerFigures& figures)
{
    std::multiset<std::string> left = sound;
    for (const std::string& row : rows) {
        const auto it = left.find(row);
        if (it == left.end()) {
            ++figures.wrong;
        } else {
            ++figures.recovered;
            left.erase(it);
        }
    }
    figures.crashes += status == 2;
    figures.hangs += status == 3;
    figures.failedTables += status == 1;
    figures.partialZero += status == 0 && rows.size() < sound.size();
}

void peersCopy(const fs::path& copy, const Sound& sound, Figures& figures)
{
    for (const std::string& name : sound.names) {
        int status = 0;
        std::vector<std::string> rows = mdbExport(copy, name, status);
        matchRows(rows, status, sound.exported.at(name), figures.exporter);
        if (mdbReaderScript()) {
            rows = mdbReader(copy, name, status);
            matchRows(rows, status, sound.readerRows.at(name), figures.reader);
        }
    }
}

Figures measureFile(const fs::path& file, const fs::path& work, std::size_t most, bool cuts)
{
    const std::vector<std::uint8_t> image = bytesOf(file);
    const Sound sound = soundOf(file);
    std::vector<Damage> damages;
    // Data pages spread over the file, each zeroed and filled with random bytes.
    const std::size_t pagesWanted = most / (cuts ? 4 : 2);
    const std::size_t step = std::max<std::size_t>(1, sound.dataPages.size() / std::max<std::size_t>(1, pagesWanted));
    for (std::size_t i = 0; i < sound.dataPages.size() && damages.size() + 2 <= most; i += step) {
        const std::uint32_t page = sound.dataPages[i];
        damages.push_back({DamageKind::ZeroPage, page});
        damages.push_back({DamageKind::RandomPage, page, static_cast<std::uint32_t>(i + 1)});
        if (cuts && damages.size() + 2 <= most) {
            damages.push_back({DamageKind::CutAtPage, page});
            damages.push_back({DamageKind::CutInPage, page});
        }
    }
    for (const std::uint32_t definition : sound.definitions) {
        damages.push_back({DamageKind::ZeroPage, definition});
        damages.push_back({DamageKind::StaleCount, definition, 7});
    }
    damages.push_back({DamageKind::ZeroPage, 2});

    Figures figures;
    const fs::path copy = work / ("copy" + file.extension().string());
    for (const Damage& damage : damages) {
        const std::vector<std::uint8_t> damaged = kova::test::damagedCopy(image, damage);
        writeBytes(copy, damaged);
        ++figures.copies;
        figures.megabytes += static_cast<double>(damaged.size()) / (1024.0 * 1024.0);
        for (const auto& [place, record] : sound.records) {
            const auto [definition, page, slot] = place;
            figures.recoverable += sound.user(definition) && !destroyed(damage, page) && !destroyed(damage, record.first)
                                   && !destroyed(damage, definition);
        }
        salvageCopy(copy, sound, damage, figures);
        peersCopy(copy, sound, figures);
    }
    fs::remove(copy);
    return figures;
}

void printPeer(const PeerFigures& p)
{
    std::cout << '\t' << p.recovered << '\t' << p.wrong << '\t' << p.crashes << '\t' << p.hangs << '\t' << p.failedTables
              << '\t' << p.partialZero;
}

void printFigures(const std::string& what, const Figures& f)
{
    std::cout << what << '\t' << f.copies << '\t' << f.recoverable << '\t' << f.recovered << '\t' << f.wrong << '\t'
              << f.crashes << '\t' << f.hangs << '\t' << f.megabytes << '\t' << f.seconds;
    printPeer(f.exporter);
    printPeer(f.reader);
    std::cout << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "normal")
            return readNormal(args[1]);
        if (args.size() == 2 && args[0] == "salvage")
            return readSalvage(args[1]);
        if ((args.size() == 2 || args.size() == 3) && args[0] == "generate")
            return generate(args[1], args.size() == 3 ? std::stoull(args[2]) : 20000);
        if (args.size() >= 4 && args[0] == "copies") {
            const fs::path work = args[1];
            const std::size_t most = std::stoul(args[2]);
            Figures all;
            bool cuts = false;
            for (std::size_t i = 3; i < args.size(); ++i) {
                if (args[i] == "--cuts") {
                    cuts = true;
                    continue;
                }
                try {
                    const Figures f = measureFile(args[i], work, most, cuts);
                    printFigures(fs::path(args[i]).filename().string(), f);
                    all.add(f);
                } catch (const std::exception& e) {
                    // The sound file itself does not read: no reference, no copies.
                    std::cerr << "kova-salvage-bench: " << args[i] << ": " << e.what() << '\n';
                }
                cuts = false;
            }
            printFigures("all", all);
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "kova-salvage-bench: " << e.what() << '\n';
        return 1;
    }
    std::cerr << "usage: kova-salvage-bench normal|salvage FILE\n"
                 "       kova-salvage-bench generate FILE [ROWS]\n"
                 "       kova-salvage-bench copies WORK MAX_PER_FILE [--cuts] FILE [[--cuts] FILE...]\n";
    return 2;
}
