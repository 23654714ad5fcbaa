#pragma once
// The test database generator: writes Jet 4 (.mdb) files with tables of deterministic values,
// and tells which value it put where, so that tests can compare what a reader gives back.
//
// Files are written page by page as the rows are made, so that memory stays small whatever the
// size of the file. Nothing is left behind when writing fails: the file appears only when
// complete.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kova::generator {

enum class ColumnKind { YesNo, Byte, Integer, Long, Currency, Single, Double, DateTime, Text, Memo, Ole, Guid };

struct ColumnDescription {
    std::string name;
    ColumnKind kind;
    int textLength = 50; // Text: the most characters a value has (1..255)

    // Friendlier values where wanted (the demo database); by default values range widely.
    bool counter = false;                           // whole numbers: 1, 2, 3, ... record by record
    std::optional<std::pair<double, double>> range{}; // numbers, and dates as days since 1899-12-30
    std::vector<std::string> choices{};             // Text and Memo: one of these (UTF-8)
};

struct TableDescription {
    std::string name;
    std::vector<ColumnDescription> columns{};
    std::uint64_t rows = 0;   // live records; deleted ones come on top
    std::uint32_t seed = 1;
    double nullRate = 0.0;    // share of Null values (never for Yes/No, which cannot be Null)
    double deletedRate = 0.0; // share of the written rows that are marked deleted
    std::uint32_t flags = 0;  // MSysObjects.Flags: 0x80000000 / 0x2 system, 0x8 hidden, 0x1 temporary
    int memoLength = 0;       // if > 0: Memo and OLE values of about this many bytes; else short ones
};

// A table linked to a table of another Access file: a catalog entry (Type 6) that names the
// file, as a Windows path or any text, and the table's name there.
struct LinkDescription {
    std::string name;
    std::string database;
    std::string foreignName;
};

struct DatabaseDescription {
    std::vector<TableDescription> tables;
    std::vector<LinkDescription> links{};
};

// Writes the database; raises std::runtime_error saying what failed (a bad description, a write
// error). An existing file is replaced only when the new one is complete.
void writeDatabase(const DatabaseDescription& database, const std::filesystem::path& file);

// The value in column `column` of live record `liveRow` (in stored order, deleted rows not
// counted) as text; nothing for Null. Forms:
//   Yes/No "true" / "false"; Byte, Integer, Long decimal; Currency with exactly 4 decimals
//   ("-12.3400"); Single and Double the shortest text that reads back to the same number;
//   Date/Time "YYYY-MM-DD HH:MM:SS"; Text and Memo UTF-8; OLE upper-case hex;
//   GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::optional<std::string> expectedText(const TableDescription& table, std::uint64_t liveRow, std::size_t column);

} // namespace kova::generator
