// kova-export through the real executable: every table of the real files against its expectation
// file (the sampled values and the digest over all records, in JSON Lines and in CSV), generated
// tables with a 10 MB memo and with many records, and the failures: a damaged file, a folder that
// takes no file, a full disk, a table that does not exist, a protected database.

#include "exported_records.h"
#include "generated_file.h"
#include "support/built_program.h"
#include "support/complex_keys.h"
#include "support/fixtures.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

extern char** environ;

namespace {

using namespace kova;
using namespace kova::exporting::test;
using namespace kova::test;
using nlohmann::json;
namespace fs = std::filesystem;

const std::string kFixtures = KOVA_FIXTURES;

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs kova-export with `arguments`, `input` on its standard input, and its standard output into
// `stdoutFile` when given (then `out` stays empty).
Outcome kovaExport(const std::vector<std::string>& arguments, const std::string& input = "",
                   const std::string& stdoutFile = "")
{
    const ScratchFolder io;
    const fs::path in = io.path() / "in", out = io.path() / "out", err = io.path() / "err";
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.empty() ? out.c_str() : stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(builtProgram("kova-export"))};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, builtProgram("kova-export"), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("kova-export does not start");
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "kova-export ended by a signal";
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, stdoutFile.empty() ? readFile(out) : "", readFile(err)};
}

// --- the expectation files' canonical values -----------------------------------------------------

struct Column {
    std::string name;
    int daoType; // 0 where there is none
    bool excluded;
    bool binary; // Binary, OLE, and types the engine does not know, which it gives as bytes
    bool complex; // type 0x12: exported as its content, compared by its stored key
    std::size_t exported = 0; // the field's place in the export
};

bool isBinary(const Column& c)
{
    return c.binary;
}

bool isText(const Column& c)
{
    return c.daoType == 10 || c.daoType == 12;
}

// An exported date "YYYY-MM-DDTHH:MM:SS[.mmm]" in the expectation's form: a blank for the T,
// the milliseconds dropped. Other strings stay as they are.
std::string canonicalDate(const std::string& text)
{
    const bool iso = text.size() >= 19 && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':';
    return iso ? text.substr(0, 10) + ' ' + text.substr(11, 8) : text;
}

// The digest's field text of an exported value (see the fixtures' README).
std::string digestField(const JsonValue& value, const Column& column)
{
    switch (value.kind) {
    case JsonValue::Null: return "\\N";
    case JsonValue::Boolean:
    case JsonValue::Number:
    case JsonValue::Nested: return value.text;
    case JsonValue::String: break;
    }
    if (isBinary(column))
        return toHex(fromBase64(value.text));
    std::string field;
    for (const char c : isText(column) ? value.text : canonicalDate(value.text)) {
        switch (c) {
        case '\\': field += "\\\\"; break;
        case '\t': field += "\\t"; break;
        case '\n': field += "\\n"; break;
        case '\r': field += "\\r"; break;
        default: field += c;
        }
    }
    return field;
}

// Where the exported value differs from the canonical one, what each is; empty when they agree.
std::string sampleMismatch(const JsonValue& value, const json& canonical, const Column& column)
{
    std::string exported = value.text;
    std::string wanted;
    if (canonical.is_null()) {
        wanted = "null";
    } else if (canonical.is_boolean()) {
        wanted = canonical.get<bool>() ? "true" : "false";
    } else if (canonical.is_number()) {
        wanted = std::to_string(canonical.get<std::int64_t>());
    } else if (canonical.is_string()) {
        wanted = canonical.get<std::string>();
        if (value.kind == JsonValue::String && !isText(column))
            exported = canonicalDate(value.text);
    } else {
        wanted = canonical.at("hex").get<std::string>() + " (" + std::to_string(canonical.at("len").get<std::int64_t>()) + " bytes)";
        const std::vector<std::uint8_t> bytes = fromBase64(value.text);
        exported = toHex({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 64))})
                   + " (" + std::to_string(bytes.size()) + " bytes)";
    }
    if (exported == wanted && (value.kind == JsonValue::Null) == canonical.is_null())
        return {};
    return "exported " + exported + ", expected " + wanted;
}

// The CSV field of an exported JSON value: the same text, binary in hex instead of base64, and
// Null the only unquoted empty field.
CsvField csvForm(const JsonValue& value, const Column& column)
{
    switch (value.kind) {
    case JsonValue::Null: return {"", false};
    case JsonValue::Boolean:
    case JsonValue::Number:
    case JsonValue::Nested: return {value.text, false};
    case JsonValue::String: break;
    }
    std::string text = isBinary(column) ? toHex(fromBase64(value.text)) : value.text;
    const bool quoted = text.empty() || text.find_first_of(",\"\r\n") != std::string::npos;
    return {text, quoted};
}

// The CSV export holds the same records as the JSON Lines export.
void expectSameRecords(const std::string& csv, const std::vector<JsonRecord>& records,
                       const std::vector<Column>& columns, const std::string& where)
{
    const std::vector<std::vector<CsvField>> rows = parseCsv(csv);
    ASSERT_EQ(rows.size(), records.size() + 1) << where;
    ASSERT_EQ(rows[0].size(), columns.size()) << where;
    for (std::size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(rows[0][c].text, columns[c].name) << where;
    for (std::size_t r = 0; r < records.size(); ++r) {
        ASSERT_EQ(rows[r + 1].size(), columns.size()) << where << " record " << r + 1;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].complex)
                continue; // CSV has the viewer's text of the content (ComplexFields below)
            const CsvField wanted = csvForm(records[r].values[c], columns[c]);
            const CsvField& got = rows[r + 1][c];
            EXPECT_TRUE(got.text == wanted.text && (got.text.empty() ? got.quoted == wanted.quoted : true))
                << where << " record " << r + 1 << " field " << columns[c].name << ": CSV [" << got.text
                << "] quoted " << got.quoted << ", JSON [" << wanted.text << "]";
        }
    }
}

TEST(Fixtures, EveryTableComesOutWithItsCanonicalValuesInBothFormats)
{
    int tables = 0;
    std::set<std::string> otherOrder, otherFieldOrder;
    for (const std::string& file : expectationFiles()) {
        const std::string folder = file.substr(0, file.find('/'));
        if (folder != "jet3" && folder != "jet4" && folder != "ace")
            continue; // the protected files need their password
        const json expected = readExpectation(file);
        ASSERT_TRUE(expected.is_object()) << "unreadable expectation file " << file;
        const std::string fileName = expected.at("file").get<std::string>();
        const std::string database = kFixtures + "/" + fileName;
        for (const json& table : expected.at("tables")) {
            const std::string name = table.at("name").get<std::string>();
            const std::string where = database + " table " + name;
            std::vector<Column> columns;
            const json excluded = table.value("excluded_columns", json::object());
            for (const json& column : table.at("columns")) {
                const std::string columnName = column.at("name").get<std::string>();
                const int daoType = column.at("dao_type").is_null() ? 0 : column.at("dao_type").get<int>();
                const int jetType = static_cast<int>(std::strtol(column.at("jet_type").get<std::string>().c_str(), nullptr, 16));
                columns.push_back({columnName, daoType, excluded.contains(columnName),
                                   daoType == 9 || daoType == 11 || jetType > 0x14, jetType == 0x12});
            }

            const Outcome jsonl = kovaExport({"--format", "jsonl", database, name});
            ASSERT_EQ(jsonl.exitCode, 0) << where << ": " << jsonl.err;
            std::vector<JsonRecord> records = parseJsonLines(jsonl.out);
            ASSERT_EQ(records.size(), table.at("rows").get<std::size_t>()) << where;
            ++tables;

            // The fields come in the order of the table's fields collection, which is not the
            // expectation's column order in a table whose columns were deleted and added; the
            // CSV header says it.
            const Outcome csv = kovaExport({database, name});
            ASSERT_EQ(csv.exitCode, 0) << where << ": " << csv.err;
            const std::vector<CsvField> header = parseCsv(csv.out.substr(0, csv.out.find("\r\n") + 2)).at(0);
            ASSERT_EQ(header.size(), columns.size()) << where;
            std::vector<std::string> names;
            for (Column& column : columns) {
                names.push_back(column.name);
                const auto at = std::find_if(header.begin(), header.end(), [&](const CsvField& f) { return f.text == column.name; });
                ASSERT_NE(at, header.end()) << where << " has no field " << column.name;
                column.exported = static_cast<std::size_t>(at - header.begin());
            }
            std::vector<Column> exportOrder = columns;
            std::sort(exportOrder.begin(), exportOrder.end(), [](const Column& a, const Column& b) { return a.exported < b.exported; });
            if (!std::equal(names.begin(), names.end(), exportOrder.begin(), exportOrder.end(),
                            [](const std::string& n, const Column& c) { return n == c.name; }))
                otherFieldOrder.insert(fileName + " " + name);

            // The expectations record the key that a complex column stores; the export writes its
            // content, an array. Those columns compare their stored keys, read apart.
            std::vector<JsonRecord> compared = records;
            if (std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.complex; })) {
                const auto keys = kova::test::complexKeys(database, name);
                for (const Column& column : columns) {
                    if (!column.complex)
                        continue;
                    const auto& stored = keys.at(column.name);
                    ASSERT_EQ(stored.size(), records.size()) << where;
                    for (std::size_t r = 0; r < records.size(); ++r) {
                        JsonValue& value = compared[r].values.at(column.exported);
                        EXPECT_TRUE(value.kind == JsonValue::Nested && value.text.starts_with('['))
                            << where << " record " << r + 1 << " field " << column.name << ": " << value.text;
                        value = stored[r] ? JsonValue{JsonValue::Number, std::to_string(*stored[r])}
                                          : JsonValue{JsonValue::Null, "null"};
                    }
                }
            }

            // Each record's field texts, for the digests over all records.
            std::vector<std::string> lines;
            for (const JsonRecord& record : compared) {
                ASSERT_EQ(record.keys.size(), columns.size()) << where;
                std::string line;
                bool first = true;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    EXPECT_EQ(record.keys[columns[c].exported], columns[c].name) << where;
                    if (columns[c].excluded)
                        continue;
                    line += first ? "" : "\t";
                    first = false;
                    line += digestField(record.values[columns[c].exported], columns[c]);
                }
                lines.push_back(std::move(line));
            }
            // The records come in the order the viewer shows them, which is the expectation's
            // physical order but where a record was moved to another page: the viewer shows it
            // at its first place. Then the sampled records are looked up, and the digest taken
            // over the sorted records.
            const bool physicalOrder = digestOf(lines) == table.at("digest").get<std::string>();
            if (!physicalOrder)
                otherOrder.insert(fileName + " " + name);
            const json& sample = table.at("sample");
            for (std::size_t s = 0; s < sample.size(); ++s) {
                const auto mismatch = [&](std::size_t r) {
                    for (std::size_t c = 0; c < columns.size(); ++c) {
                        const std::string m = columns[c].excluded ? std::string()
                            : sampleMismatch(compared[r].values[columns[c].exported], sample[s].at(c), columns[c]);
                        if (!m.empty())
                            return "column " + columns[c].name + ": " + m;
                    }
                    return std::string();
                };
                if (physicalOrder) {
                    EXPECT_EQ(mismatch(s), "") << where << " record " << s + 1;
                } else {
                    bool found = false;
                    for (std::size_t r = 0; r < records.size() && !found; ++r)
                        found = mismatch(r).empty();
                    EXPECT_TRUE(found) << where << " sampled record " << s + 1 << " is not exported";
                }
            }
            std::sort(lines.begin(), lines.end());
            EXPECT_EQ(digestOf(lines), table.at("digest_unordered").get<std::string>()) << where;

            expectSameRecords(csv.out, records, exportOrder, where);
        }
    }
    EXPECT_GT(tables, 100);
    // Records the viewer shows at the place of a row moved to another page.
    EXPECT_EQ(otherOrder, (std::set<std::string>{"real/jet4/jackcess-overflowTestV2000.mdb Table1",
                                                    "real/ace/jackcess-extDateTestV2019.accdb Table1"}));
    // Tables whose columns were deleted or inserted: the fields collection has its own order.
    EXPECT_EQ(otherFieldOrder, (std::set<std::string>{"real/ace/mdbreader-V2016-withdeletedcol.accdb ~TMPCLP517911",
                                                         "real/ace/mdbreader-V2016-withdeletedcol.accdb ~TMPCLP236321",
                                                         "real/ace/mdbreader-V2016-withdeletedcol.accdb Table1",
                                                         "real/ace/mdbreader-V2016-withinsertedcol.accdb Table1"}));
}

// --- generated tables ----------------------------------------------------------------------------

using generator::ColumnDescription;
using generator::ColumnKind;
using generator::TableDescription;

// Each exported value of `records` against the value the generator put there.
void expectGeneratedValues(const std::vector<JsonRecord>& records, const TableDescription& table)
{
    ASSERT_EQ(records.size(), table.rows);
    for (std::size_t r = 0; r < records.size(); ++r) {
        ASSERT_EQ(records[r].values.size(), table.columns.size());
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const std::optional<std::string> wanted = generator::expectedText(table, r, c);
            const JsonValue& value = records[r].values[c];
            const ColumnKind kind = table.columns[c].kind;
            std::string got = value.text;
            if (value.kind == JsonValue::Null) {
                EXPECT_FALSE(wanted) << "record " << r + 1 << " column " << c;
                continue;
            }
            ASSERT_TRUE(wanted) << "record " << r + 1 << " column " << c << " is " << value.text;
            if (kind == ColumnKind::Ole) {
                got = toHex(fromBase64(value.text), true);
            } else if (kind == ColumnKind::DateTime) {
                got = canonicalDate(value.text);
            } else if (kind == ColumnKind::Single || kind == ColumnKind::Double) {
                // The generator writes the shortest fixed-point text; both read back as one number.
                double exported = 0, generated = 0;
                std::from_chars(got.data(), got.data() + got.size(), exported);
                std::from_chars(wanted->data(), wanted->data() + wanted->size(), generated);
                if (kind == ColumnKind::Single)
                    EXPECT_EQ(static_cast<float>(exported), static_cast<float>(generated)) << got << " " << *wanted;
                else
                    EXPECT_EQ(exported, generated) << got << " " << *wanted;
                continue;
            }
            EXPECT_EQ(got, *wanted) << "record " << r + 1 << " column " << c;
        }
    }
}

std::vector<Column> columnsOf(const TableDescription& table)
{
    std::vector<Column> columns;
    for (const ColumnDescription& c : table.columns)
        columns.push_back({c.name, c.kind == ColumnKind::Memo ? 12 : 0, false, c.kind == ColumnKind::Ole, false});
    return columns;
}

TEST(Generated, TenMegabyteMemosComeOutWhole)
{
    const TableDescription table{.name = "Big",
                                 .columns = {{"Id", ColumnKind::Long}, {"Notes", ColumnKind::Memo}},
                                 .rows = 2,
                                 .memoLength = 10 << 20};
    const generator::test::GeneratedFile file({{table}});
    const ScratchFolder folder;
    const fs::path jsonl = folder.path() / "big.jsonl";
    const Outcome run = kovaExport({"--format", "jsonl", "--output", jsonl.string(), file.path().string(), "Big"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<JsonRecord> records = parseJsonLines(readFile(jsonl));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_GT(records[0].values[1].text.size(), 10'000'000u);
    expectGeneratedValues(records, table);

    const Outcome csv = kovaExport({file.path().string(), "Big"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    expectSameRecords(csv.out, records, columnsOf(table), "Big");
}

TEST(Generated, ManyRecordsComeOutInStoredOrder)
{
    const TableDescription table{.name = "Many",
                                 .columns = generator::test::everyKind(),
                                 .rows = 60000,
                                 .seed = 5,
                                 .nullRate = 0.05,
                                 .deletedRate = 0.02};
    const generator::test::GeneratedFile file({{table}});
    const Outcome jsonl = kovaExport({"--format", "jsonl", file.path().string(), "Many"});
    ASSERT_EQ(jsonl.exitCode, 0) << jsonl.err;
    const std::vector<JsonRecord> records = parseJsonLines(jsonl.out);
    expectGeneratedValues(records, table);

    const Outcome csv = kovaExport({"--format", "csv", file.path().string(), "Many"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    expectSameRecords(csv.out, records, columnsOf(table), "Many");
}

// --- failures ------------------------------------------------------------------------------------

TEST(Failures, DamagedFileStopsWithTheReasonAndLeavesNoFile)
{
    const TableDescription table{.name = "T",
                                 .columns = {{"Id", ColumnKind::Long}, {"Notes", ColumnKind::Memo}},
                                 .rows = 3000,
                                 .seed = 3,
                                 .memoLength = 3000};
    const ScratchFolder folder;
    const fs::path database = folder.path() / "damaged.mdb";
    generator::writeDatabase({{table}}, database);
    // A memo page two thirds into the file gets garbage after its header.
    std::string bytes = readFile(database);
    std::vector<std::size_t> memoPages;
    for (std::size_t page = 0; (page + 1) * 4096 <= bytes.size(); ++page)
        if (bytes.compare(page * 4096 + 4, 4, "LVAL") == 0)
            memoPages.push_back(page);
    ASSERT_FALSE(memoPages.empty());
    const std::size_t damaged = memoPages[memoPages.size() * 2 / 3] * 4096;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(damaged + 14), bytes.begin() + static_cast<std::ptrdiff_t>(damaged + 4096), '\xEE');
    std::ofstream(database, std::ios::binary | std::ios::trunc) << bytes;

    const fs::path target = folder.path() / "out.csv";
    std::ofstream(target) << "an earlier export\n";
    for (const char* format : {"csv", "jsonl"}) {
        const Outcome run = kovaExport({"--format", format, "--output", target.string(), database.string(), "T"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
        EXPECT_EQ(folder.names(), (std::set<std::string>{"damaged.mdb", "out.csv"}));
        EXPECT_EQ(readFile(target), "an earlier export\n");
    }
}

TEST(Failures, ProtectedDatabaseNeedsItsPassword)
{
    std::string database;
    for (const fs::directory_entry& entry : fs::directory_iterator(kFixtures + "/real/protected"))
        if (database.empty() && entry.is_regular_file())
            database = entry.path().string();
    ASSERT_FALSE(database.empty());
    for (const char* given : {"wrong\n", ""}) {
        const Outcome run = kovaExport({"--password-stdin", database, "Table1"}, given);
        EXPECT_EQ(run.exitCode, 1) << given;
        EXPECT_NE(run.err.find("password"), std::string::npos) << run.err;
    }
    const Outcome opened = kovaExport({"--password-stdin", database, "Table1"}, "password\r\n");
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_FALSE(opened.out.empty());
}

// --- complex fields and exact dates of real files ----------------------------------------------

// Attachments as objects with their data in base64, multi-values as JSON values, version history
// entries with their dates; in CSV the viewer's layout of the same content.
TEST(ComplexFields, ArraysInJsonAndTheViewersTextInCsv)
{
    const std::string database = kFixtures + "/real/ace/jackcess-complexDataTestV2007.accdb";
    const Outcome jsonl = kovaExport({"--format", "jsonl", database, "Table1"});
    ASSERT_EQ(jsonl.exitCode, 0) << jsonl.err;
    std::istringstream lines(jsonl.out);
    std::vector<std::string> records;
    for (std::string line; std::getline(lines, line);)
        records.push_back(line);
    ASSERT_EQ(records.size(), 4u);
    const std::string history = "\"VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880\":";
    EXPECT_EQ(records[0], "{\"id\":\"row1\"," + history + "[],\"memo-data\":null,\"append-memo-data\":null,"
                          "\"multi-value-data\":[],\"attach-data\":[]}");
    // base64 of "this is some test data for attachment." and "this is some more test data for
    // attachment.", the files' contents (see the engine's tests).
    EXPECT_EQ(records[1], "{\"id\":\"row2\"," + history + "[{\"text\":\"row2-memo\",\"modified\":\"2011-09-12T21:21:02.334\"}],"
                          "\"memo-data\":\"row2-memo\",\"append-memo-data\":\"row2-memo\","
                          "\"multi-value-data\":[\"value1\",\"value4\"],"
                          "\"attach-data\":[{\"name\":\"test_data.txt\",\"type\":\"txt\",\"data\":\"dGhpcyBpcyBzb21lIHRlc3QgZGF0YSBmb3IgYXR0YWNobWVudC4=\"},"
                          "{\"name\":\"test_data2.txt\",\"type\":\"txt\",\"data\":\"dGhpcyBpcyBzb21lIG1vcmUgdGVzdCBkYXRhIGZvciBhdHRhY2htZW50Lg==\"}]}");
    for (const JsonRecord& record : parseJsonLines(jsonl.out))
        EXPECT_EQ(record.values.size(), 6u);

    const Outcome csv = kovaExport({database, "Table1"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "id,VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880,memo-data,append-memo-data,multi-value-data,attach-data\r\n"
              "row1,\"\",,,\"\",\"\"\r\n"
              "row2,row2-memo (2011-09-12T21:21:02.334),row2-memo,row2-memo,value1; value4,"
              "test_data.txt (38 bytes); test_data2.txt (43 bytes)\r\n"
              "row3,row3-memo (2011-09-12T21:21:19.126); row3-memo-revised (2011-09-12T21:22:33.077); "
              "row3-memo-again (2011-09-12T21:22:45.382),row3-memo,row3-memo-again,value1; value2; value3; value4,\"\"\r\n"
              "row4,row4-memo (2011-09-12T21:22:25.758),row4-memo,row4-memo,\"\",test_data2.txt (43 bytes)\r\n");
}

// Date/Time Extended values come out with the seven fraction digits they store. The table keeps,
// in DateExtStr, the text Access wrote for each value: its digits are the expected ones.
TEST(ExtendedDates, KeepTheirSevenStoredDigits)
{
    const std::string database = kFixtures + "/real/ace/jackcess-extDateTestV2019.accdb";
    const Outcome jsonl = kovaExport({"--format", "jsonl", database, "Table1"});
    ASSERT_EQ(jsonl.exitCode, 0) << jsonl.err;
    const std::vector<JsonRecord> records = parseJsonLines(jsonl.out);
    ASSERT_EQ(records.size(), 9u);
    std::map<std::string, std::string> dates;
    for (const JsonRecord& record : records) {
        const auto field = [&](const std::string& key) {
            const auto at = std::find(record.keys.begin(), record.keys.end(), key);
            return record.values.at(static_cast<std::size_t>(at - record.keys.begin()));
        };
        const JsonValue exported = field("DateExt"), written = field("DateExtStr");
        dates[field("Field1").text] = exported.text;
        if (exported.kind == JsonValue::Null)
            continue;
        const std::size_t point = written.text.find('.');
        const std::string digits = point == std::string::npos ? "0000000" : written.text.substr(point + 1, 7);
        const std::size_t ours = exported.text.find('.');
        EXPECT_EQ(ours == std::string::npos ? "0000000" : exported.text.substr(ours + 1), digits)
            << exported.text << " against " << written.text;
    }
    EXPECT_EQ(dates["row6"], "2021-06-14T22:45:12.3456789");
    EXPECT_EQ(dates["row8"], "0100-06-14T12:45:00.1234567");
    EXPECT_EQ(dates["row3"], "2021-06-14T12:45:00");

    const Outcome csv = kovaExport({database, "Table1"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_NE(csv.out.find("\r\n6,row6,2021-06-14T22:45:12.3456789,"), std::string::npos) << csv.out;
}

} // namespace
