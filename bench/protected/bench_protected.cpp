// kova-bench-protected DATABASE [RUNS]: reads every record and value of every user table of an
// unprotected Jet 4 database, and of protected copies of it (Jet RC4 page encoding, Office RC4
// CryptoAPI, Office agile AES-256/SHA-512 with Access's spin count of 100,000), in paired runs
// plain / protected / plain / protected ..., and prints per kind the median time to open (the
// password's key derivation) and to read, and the median of the paired read ratios.

#include "protected_files.h"

#include "platform/jet/database.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace kova;
using Clock = std::chrono::steady_clock;

// One pass over one file, in seconds. values counts the values read, so that two passes can be
// checked for equal work.
struct Timing {
    double open = 0;
    double read = 0;
    std::uint64_t values = 0;
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Opens the file afresh on each call, so every run pays for the opening again. Only the
// constructor counts as opening; listing the tables, loading their definitions and fetching the
// values all count as reading.
Timing readAll(const std::filesystem::path& file, const std::string& password)
{
    Timing t;
    const auto start = Clock::now();
    jet::Database db(file, password);
    const auto opened = Clock::now();
    for (const jet::CatalogEntry& entry : db.tables()) {
        // rfind with position 0 matches only at the start of the name, so a table named "OldMSys"
        // is still read.
        if (entry.type != jet::ObjectType::LocalTable || entry.name.rfind("MSys", 0) == 0)
            continue;
        const auto table = db.table(entry);
        jet::TableCursor cursor = db.cursor(*table);
        const std::uint64_t count = cursor.count();
        // A seek that fails ends this table early, which lowers the total that main compares.
        for (std::uint64_t i = 0; i < count && cursor.seek(i); ++i)
            t.values += db.values(*table, cursor.row()).size();
    }
    t.open = seconds(opened - start);
    t.read = seconds(Clock::now() - opened);
    return t;
}

// Takes a copy, so sorting leaves the caller's run order alone. For an even count it gives the
// upper middle value: 1, 2, 3, 4 yields 3. An empty list yields 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: kova-bench-protected DATABASE [RUNS]\n";
        return 2;
    }
    // Text that is not a number becomes 0 in atoi and is then raised to one run.
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        std::ifstream in(argv[1], std::ios::binary);
        const std::vector<std::uint8_t> plain{std::istreambuf_iterator<char>(in), {}};
        const std::string password = "bench";
        const struct {
            const char* name;
            makers::Protection protection;
            const char* password;
        } kinds[] = {
            {"Jet RC4 page encoding", {makers::Protection::JetRc4}, ""},
            {"Office RC4 CryptoAPI 128-bit", {makers::Protection::CryptoApi, 0x5A3C9E17, 128}, "bench"},
            {"Office agile AES-256 SHA-512", {makers::Protection::Agile}, "bench"},
        };
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-bench-protected";
        std::filesystem::create_directories(folder);
        std::printf("| kind | open plain (s) | open protected (s) | read plain (s) | read protected (s) | "
                    "median ratio |\n|---|---|---|---|---|---|\n");
        for (const auto& kind : kinds) {
            const std::filesystem::path copy = folder / "protected.mdb";
            {
                // The temporary stream closes at the end of its statement, so the copy is complete
                // on disk before readAll opens it. The block frees the bytes before timing starts.
                const std::vector<std::uint8_t> bytes = makers::protect(plain, kind.protection, kind.password);
                std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
            }
            std::vector<double> openA, openB, readA, readB, ratios;
            for (int r = 0; r < runs; ++r) {
                // Plain and protected runs alternate, so a slow drift of the machine touches both
                // sides alike.
                const Timing a = readAll(argv[1], "");
                const Timing b = readAll(copy, kind.password);
                if (a.values != b.values)
                    throw std::runtime_error("the protected copy reads other values than the plain file");
                openA.push_back(a.open);
                openB.push_back(b.open);
                readA.push_back(a.read);
                readB.push_back(b.read);
                // The ratio is taken within each pair, so it need not equal the quotient of the
                // printed medians. Plain reads of 1.0, 2.0, 1.0 and protected reads of 1.5, 2.4,
                // 1.2 give ratios 1.5, 1.2, 1.2 with median 1.2, while the medians themselves give
                // 1.5 / 1.0 = 1.5.
                ratios.push_back(b.read / a.read);
            }
            std::printf("| %s | %.4f | %.4f | %.3f | %.3f | %.2f |\n", kind.name, median(openA), median(openB),
                        median(readA), median(readB), median(ratios));
            // All kinds use the same file name, so the copy goes before the next kind is written.
            std::filesystem::remove(copy);
        }
    } catch (const std::exception& e) {
        std::cerr << "kova-bench-protected: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
