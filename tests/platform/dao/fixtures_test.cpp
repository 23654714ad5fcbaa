// Conformance over the real Access files of the fixtures folder: for every expectation file, the
// object model must list the same user tables, the same columns and types, the same number of
// records, the same first records in canonical form and the same digest over all records.
// The canonical forms and the digest are those of the fixtures folder's README.

#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/password_store.h"
#include "platform/dao/workspace.h"
#include "platform/jet/value.h"

#include "support/complex_keys.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kova::dao::DaoError;
using kova::test::compact;
using kova::test::digestOf;
using kova::test::expectationFiles;
using nlohmann::json;

const fs::path kFixtures = KOVA_FIXTURES;

constexpr std::uint32_t kSystemBits = 0x80000002;
constexpr std::uint32_t kLinkedBits = 0x40000000 | 0x20000000;
constexpr std::size_t kSampleSize = 20;

// Tables whose expected record order is not the stored order. A row that grew too large for its
// page keeps its slot, which then holds only a pointer (slot flag 0x4000) to the row's body on a
// later page (flag 0x8000, which a scan passes over). Both reference readers take 0x4000 for
// "deleted" and read the bodies where they lie, so their order puts moved rows after the page
// that points to them. The record belongs at its pointer slot: the indexes point there, never at
// the body (extDateTestV2019: index pages 93-95 name rows 92/6 and 92/7, not 113/0 and 113/1),
// and the order then is the order in which the rows were added (IDs 1..9, row1..row7).
// `order[i]` is the sample index of our record i; these samples hold every record.
struct StoredOrder {
    const char* file;
    const char* table;
    std::vector<std::size_t> order;
};
const StoredOrder kStoredOrder[] = {
    {"real/jet4/jackcess-overflowTestV2000.mdb", "Table1", {0, 1, 5, 2, 6, 3, 4}},
    {"real/ace/jackcess-extDateTestV2019.accdb", "Table1", {0, 1, 2, 3, 4, 5, 7, 8, 6}},
};

const std::vector<std::size_t>* storedOrder(const std::string& file, const std::string& table)
{
    for (const StoredOrder& s : kStoredOrder)
        if (file == s.file && table == s.table)
            return &s.order;
    return nullptr;
}

// ---- canonical values ------------------------------------------------------------------------

// The shortest round-trip digits of `value` in its own width, written without an exponent.
template <typename F>
std::string floatText(F value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr); // [-]d[.ddd]e±XX
    const bool negative = text.front() == '-';
    if (negative)
        text.erase(0, 1);
    const std::size_t e = text.find('e');
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits = text.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());

    const long point = exponent + 1; // digits before the point
    std::string out;
    if (point <= 0)
        out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    else if (static_cast<std::size_t>(point) >= digits.size())
        out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    else
        out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.')
            out.pop_back();
    }
    return (negative ? "-" : "") + out;
}

std::string currencyText(kova::jet::Currency value)
{
    const bool negative = value.scaled < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.scaled)
                                             : static_cast<std::uint64_t>(value.scaled);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%04llu", static_cast<unsigned long long>(magnitude % 10000));
    return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

std::string dateText(kova::jet::DateTime value)
{
    const auto parts = kova::jet::dateParts(value);
    if (!parts)
        return "<date out of range: " + std::to_string(value.days) + ">";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts->year, parts->month, parts->day,
                  parts->hour, parts->minute, parts->second);
    return text;
}

std::string hex(const std::vector<std::uint8_t>& bytes, std::size_t limit)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < std::min(limit, bytes.size()); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// A value in both canonical forms: as JSON (for the sample) and as a digest field text.
struct Canonical {
    json value;
    std::string field;
};

Canonical canonical(const kova::jet::Value& value)
{
    using namespace kova::jet;
    auto text = [](const std::string& s) { return Canonical{s, escaped(s)}; };
    auto number = [](std::int64_t n) { return Canonical{n, std::to_string(n)}; };
    return std::visit(
        [&](const auto& v) -> Canonical {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {nullptr, "\\N"};
            else if constexpr (std::is_same_v<T, bool>)
                return {v, v ? "true" : "false"};
            else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int16_t>
                               || std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>)
                return number(v);
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                return text(floatText(v));
            else if constexpr (std::is_same_v<T, Currency>)
                return text(currencyText(v));
            else if constexpr (std::is_same_v<T, DateTime>)
                return text(dateText(v));
            else if constexpr (std::is_same_v<T, ExtendedDateTime>)
                return text(dateText(extendedDate(v)));
            else if constexpr (std::is_same_v<T, std::string>)
                return text(v);
            else if constexpr (std::is_same_v<T, Guid>)
                return text(guidText(v));
            else if constexpr (std::is_same_v<T, Decimal>)
                return text(decimalText(v));
            else if constexpr (std::is_same_v<T, Binary>)
                return {json{{"hex", hex(v.bytes, 64)}, {"len", v.bytes.size()}}, hex(v.bytes, v.bytes.size())};
            else if constexpr (std::is_same_v<T, Attachments> || std::is_same_v<T, MultiValue>
                               || std::is_same_v<T, VersionHistory>)
                return {nullptr, "<complex content: compared by its stored key>"};
            else
                static_assert(sizeof(T) == 0, "a value kind without a canonical form");
        },
        value);
}

// ---- the expectation files ---------------------------------------------------------------------

std::string str(const json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

template <typename Set>
std::string listed(const Set& names)
{
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + ("'" + n + "'");
    return "{" + out + "}";
}

// ---- the checks ----------------------------------------------------------------------------------

class Fixture : public testing::TestWithParam<std::string> {
protected:
    void checkProtected(const json& expected, const std::string& path);
    void checkTableList(const json& expected, kova::dao::Database& database);
    void checkTable(const json& table, const std::vector<std::size_t>* order, kova::dao::Database& database,
                    kova::dao::DataControl& control);
};

// A protected file is refused without its password and with a wrong one, each with its reason,
// before any table can be reached; it then reads with the password its expectation names.
void Fixture::checkProtected(const json& expected, const std::string& path)
{
    ASSERT_FALSE(kova::dao::PasswordStore::instance().has(path)) << "the password is known before it was given";
    const struct {
        std::string password;
        std::string reason;
    } refusals[] = {{"", "the database needs a password"}, {"wrong", "wrong password"}, {"Password", "wrong password"}};
    for (const auto& refusal : refusals) {
        try {
            auto database = kova::dao::DBEngine::workspace(0).openDatabase(path, refusal.password);
            ADD_FAILURE() << "the protected file opened with '" << refusal.password << "'";
        } catch (const DaoError& e) {
            EXPECT_EQ(e.number(), kova::dao::kNotAValidPassword) << e.description();
            EXPECT_NE(e.description().find(refusal.reason), std::string::npos) << e.description();
        }
        kova::dao::DataControl control;
        control.databaseName = path;
        control.recordSource = str(expected.at("tables").at(0).at("name"));
        EXPECT_THROW(control.refresh(), DaoError) << "a table of the protected file was opened";
    }
    ASSERT_FALSE(kova::dao::PasswordStore::instance().has(path)) << "a wrong password was kept";
}

void Fixture::checkTableList(const json& expected, kova::dao::Database& database)
{
    std::set<std::string> ours, ourUser;
    std::map<std::string, std::uint32_t> attributes;
    for (int i = 0; i < database.tableDefCount(); ++i) {
        const auto& table = database.tableDef(i);
        ours.insert(table.name());
        attributes[table.name()] = table.attributes();
        if ((table.attributes() & kSystemBits) == 0 && (table.attributes() & kLinkedBits) == 0)
            ourUser.insert(table.name());
    }
    std::set<std::string> user;
    for (const json& t : expected.at("tables"))
        user.insert(str(t.at("name")));
    EXPECT_EQ(ourUser, user) << "user tables: ours " << listed(ourUser) << ", expected " << listed(user);

    for (const json& entry : expected.at("catalog")) {
        const std::string name = str(entry.at("name"));
        const auto found = attributes.find(name);
        if (found == attributes.end()) {
            ADD_FAILURE() << "catalog entry '" << name << "' (" << str(entry.at("kind")) << ") is not in the TableDefs";
            continue;
        }
        const std::string kind = str(entry.at("kind"));
        const std::uint32_t expectedLink = kind == "linked-access" ? 0x40000000 : kind == "linked-odbc" ? 0x20000000 : 0;
        EXPECT_EQ(found->second & kLinkedBits, expectedLink) << "table '" << name << "' of kind " << kind;
        EXPECT_EQ((found->second & kSystemBits) != 0, !entry.at("user_table").get<bool>() && kind == "local")
            << "system bits of table '" << name << "', attributes " << std::hex << found->second;
    }
}

void Fixture::checkTable(const json& table, const std::vector<std::size_t>* order,
                         kova::dao::Database& database, kova::dao::DataControl& control)
{
    const std::string name = str(table.at("name"));
    SCOPED_TRACE("table '" + name + "'");

    // Columns: matched by name, since ours are in descriptor order and the expectation's in
    // column-number order.
    const std::vector<kova::dao::FieldDef>* fields = nullptr;
    try {
        fields = &database.tableDef(name).fields();
    } catch (const DaoError& e) {
        ADD_FAILURE() << "fields: DaoError " << e.number() << ": " << e.description();
        return;
    }
    const json& columns = table.at("columns");
    EXPECT_EQ(fields->size(), static_cast<std::size_t>(columns.size())) << "number of columns";
    std::vector<std::optional<int>> ourIndex; // per expected column
    for (const json& column : columns) {
        const std::string columnName = str(column.at("name"));
        const auto it = std::find_if(fields->begin(), fields->end(),
                                     [&](const kova::dao::FieldDef& f) { return f.name == columnName; });
        if (it == fields->end()) {
            ADD_FAILURE() << "column '" << columnName << "' is missing";
            ourIndex.push_back(std::nullopt);
            continue;
        }
        ourIndex.push_back(static_cast<int>(it - fields->begin()));
        if (!column.at("dao_type").is_null() && !column.contains("calculated")) {
            EXPECT_EQ(it->type, column.at("dao_type").get<int>())
                << "type of column '" << columnName << "' (stored type " << str(column.at("jet_type")) << ")";
        }
    }
    const json excluded = table.value("excluded_columns", json::object());
    // The expectations record the key that a complex column stores, where the record set gives
    // its content: those columns compare their stored keys.
    std::map<std::string, std::vector<std::optional<std::int32_t>>> complexKeys;
    for (const json& column : columns)
        if (str(column.at("jet_type")) == "0x12" && complexKeys.empty())
            complexKeys = kova::test::complexKeys(control.databaseName, name);

    try {
        control.recordSource = name;
        control.refresh();
        kova::dao::Recordset& records = control.recordset();
        if (!records.eof()) {
            records.moveLast();
            records.moveFirst();
        }
        const std::int64_t rows = table.at("rows").get<std::int64_t>();
        EXPECT_EQ(records.recordCount(), rows) << "record count (stored in the table definition: "
                                               << table.at("tdef_row_count").get<std::int64_t>() << ")";

        const json& sample = table.at("sample");
        if (order) {
            ASSERT_EQ(order->size(), static_cast<std::size_t>(rows)) << "a reordered sample must hold every record";
        }
        std::vector<std::string> lines;
        int mismatches = 0;
        for (std::size_t record = 0; !records.eof(); ++record) {
            std::string line;
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const std::string columnName = str(columns[j].at("name"));
                if (excluded.contains(columnName))
                    continue;
                Canonical value{nullptr, "<column missing>"};
                if (const auto keys = complexKeys.find(columnName); keys != complexKeys.end() && ourIndex[j]) {
                    const std::optional<std::int32_t> key = keys->second.at(record);
                    value = key ? Canonical{*key, std::to_string(*key)} : Canonical{nullptr, "\\N"};
                } else if (ourIndex[j]) {
                    value = canonical(records.field(*ourIndex[j]).value);
                }
                line += (line.empty() ? "" : "\t") + value.field;
                if (record >= sample.size())
                    continue;
                const std::size_t at = order ? order->at(record) : record;
                const json& want = sample.at(at).at(j);
                if (compact(want) != compact(value.value) && ++mismatches <= 10)
                    ADD_FAILURE() << "record " << record << ", column '" << columnName << "': expected "
                                  << compact(want) << ", got " << compact(value.value);
            }
            lines.push_back(std::move(line));
            records.move(1);
        }
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(rows)) << "records walked with Move 1 up to EOF";
        EXPECT_GE(lines.size(), std::min<std::size_t>(kSampleSize, sample.size()));
        if (order && lines.size() == order->size()) { // the expectation's digest is in its own order
            std::vector<std::string> theirs(lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i)
                theirs[(*order)[i]] = lines[i];
            lines = std::move(theirs);
        }
        EXPECT_EQ(digestOf(lines), str(table.at("digest"))) << "digest over " << lines.size() << " records";
    } catch (const DaoError& e) {
        ADD_FAILURE() << "reading the records: DaoError " << e.number() << ": " << e.description();
    }
}

TEST_P(Fixture, MatchesExpectation)
{
    const json expected = kova::test::readExpectation(GetParam());
    ASSERT_TRUE(expected.is_object() && !expected.empty()) << "unreadable expectation file " << GetParam();
    const std::string path = (kFixtures / str(expected.at("file"))).string();
    SCOPED_TRACE("file " + str(expected.at("file")));

    std::string password;
    if (expected.at("protected").get<bool>()) {
        checkProtected(expected, path);
        // Every protected fixture's password is "password", as in the tests of the files' source;
        // the encrypted one's expectation also names it.
        password = expected.contains("tables_read_with_password") ? str(expected.at("tables_read_with_password"))
                                                                   : "password";
    }
    std::shared_ptr<kova::dao::Database> database;
    try {
        database = kova::dao::DBEngine::workspace(0).openDatabase(path, password);
    } catch (const DaoError& e) {
        FAIL() << "opening: DaoError " << e.number() << ": " << e.description();
    }
    checkTableList(expected, *database);

    kova::dao::DataControl control; // one per file: refreshing table after table keeps the file open
    control.databaseName = path;
    for (const json& table : expected.at("tables"))
        checkTable(table, storedOrder(str(expected.at("file")), str(table.at("name"))), *database, control);
}

std::string caseName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param.substr(0, info.param.size() - std::string(".json").size());
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Real, Fixture, testing::ValuesIn(expectationFiles()), caseName);

TEST(FixtureFolder, HoldsExpectationsForEveryFolder)
{
    std::set<std::string> folders;
    for (const std::string& file : expectationFiles())
        folders.insert(file.substr(0, file.find('/')));
    EXPECT_EQ(folders, (std::set<std::string>{"ace", "jet3", "jet4", "protected"})) << "under " << kFixtures;
}

// The canonical float text on the README's own examples, so that a digest mismatch points at the
// engine, not at this file.
TEST(CanonicalText, FloatsAndCurrency)
{
    EXPECT_EQ(floatText(444.555), "444.555");
    EXPECT_EQ(floatText(0.0), "0");
    EXPECT_EQ(floatText(-0.0), "-0");
    EXPECT_EQ(floatText(-94.43), "-94.43");
    EXPECT_EQ(floatText(804983.4f), "804983.4");
    EXPECT_EQ(floatText(0.00035134), "0.00035134");
    EXPECT_EQ(floatText(1e23), "100000000000000000000000");
    EXPECT_EQ(floatText(std::nan("")), "nan");
    EXPECT_EQ(floatText(-HUGE_VAL), "-inf");
    EXPECT_EQ(currencyText({35000}), "3.5000");
    EXPECT_EQ(currencyText({-10000}), "-1.0000");
    EXPECT_EQ(currencyText({-5}), "-0.0005");
    EXPECT_EQ(digestOf({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

} // namespace
