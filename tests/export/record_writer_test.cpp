// The two record formats from values: CSV quoting and Null against empty text, JSON escapes and
// number forms, written through an Output into a pipe; escaping for a terminal; equal field names.

#include "app/terminal_text.h"
#include "export/record_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>

namespace {

using namespace kova;
using namespace kova::exporting;

// What the writer of `format` writes for the records `rows` of fields `names`.
// `escape`: the Output's escape for a terminal, if any.
std::string written(Format format, const std::vector<std::string>& names, const std::vector<std::vector<dao::Variant>>& rows,
                    Output::Escape escape = nullptr)
{
    std::vector<dao::FieldDef> fields;
    for (const std::string& name : names)
        fields.push_back({name, 10});
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    {
        Output out(pipe[1], "pipe");
        if (escape)
            out.escapeControls(escape);
        const std::unique_ptr<RecordWriter> writer = newRecordWriter(format, fields);
        writer->begin(out);
        for (const auto& row : rows)
            writer->record(out, row);
        writer->end(out);
        out.flush();
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    return text;
}

const std::vector<std::vector<dao::Variant>> kRecords = {
    {std::monostate{}, std::string(), std::string("a,b"), std::string("say \"hi\"\r\nbye")},
    {true, std::int64_t{9007199254740993}, jet::Currency{-12345}, 1e23},
    {jet::Binary{{0xDE, 0xAD}}, jet::Binary{}, jet::DateTime{-1.25}, std::numeric_limits<double>::quiet_NaN()},
    {jet::Decimal{true, {0, 0, 0, 50325000}, 6}, std::uint8_t{255}, 0.5f, std::string("\x1b\xc2\x9b\xf0\x9f\x98\x80\\\xff")},
};

TEST(RecordWriter, CsvQuotesWhatNeedsItAndKeepsNullApartFromEmptyText)
{
    EXPECT_EQ(written(Format::Csv, {"A", "B,1", "C\"", "D"}, kRecords),
              "A,\"B,1\",\"C\"\"\",D\r\n"
              ",\"\",\"a,b\",\"say \"\"hi\"\"\r\nbye\"\r\n"
              "true,9007199254740993,-1.2345,100000000000000000000000\r\n"
              "dead,\"\",1899-12-29T06:00:00,nan\r\n"
              "-50.325000,255,0.5,\x1b\xc2\x9b\xf0\x9f\x98\x80\\\xff\r\n");
}

TEST(RecordWriter, JsonLinesEscapesControlsAndWritesNumbersWhole)
{
    EXPECT_EQ(written(Format::JsonLines, {"A", "B\n", "C\"", "\xc3\xa9"}, kRecords),
              "{\"A\":null,\"B\\n\":\"\",\"C\\\"\":\"a,b\",\"\xc3\xa9\":\"say \\\"hi\\\"\\r\\nbye\"}\n"
              "{\"A\":true,\"B\\n\":9007199254740993,\"C\\\"\":-1.2345,\"\xc3\xa9\":1e+23}\n"
              "{\"A\":\"3q0=\",\"B\\n\":\"\",\"C\\\"\":\"1899-12-29T06:00:00\",\"\xc3\xa9\":\"nan\"}\n"
              "{\"A\":-50.325000,\"B\\n\":255,\"C\\\"\":0.5,\"\xc3\xa9\":\"\\u001b\\u009b\xf0\x9f\x98\x80\\\\\\ufffd\"}\n");
}

// One JSON array of the objects JSON Lines writes, one a line between the brackets; no record is `[]`.
TEST(RecordWriter, JsonIsOneArrayOfTheJsonLinesObjects)
{
    const std::string lines = written(Format::JsonLines, {"A", "B\n", "C\"", "\xc3\xa9"}, kRecords);
    std::string objects;
    for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
        objects += (objects.empty() ? "[\n" : ",\n") + lines.substr(at, end - at);
    EXPECT_EQ(written(Format::Json, {"A", "B\n", "C\"", "\xc3\xa9"}, kRecords), objects + "\n]\n");
    EXPECT_EQ(written(Format::Json, {"A"}, {}), "[]\n");
    EXPECT_EQ(written(Format::Json, {}, {{}}), "[\n{}\n]\n");
}

// Complex fields: JSON arrays (attached files as objects with base64 data, values as their type is
// written, history entries with their dates); CSV the viewer's layout, each value inside as CSV
// writes it. An empty content is an empty array and an empty (quoted) CSV field, apart from Null.
TEST(RecordWriter, ComplexFieldsAreArraysInJsonAndOneFieldInCsv)
{
    const std::vector<std::vector<dao::Variant>> records = {
        {jet::Attachments{{{"a,b.txt", "txt", {'h', 'i'}}, {"x.png", "png", {}}}},
         jet::MultiValue{{std::int32_t{1}, std::string("x\"y"), jet::DateTime{-1.25}, std::monostate{}, 1e100}},
         jet::VersionHistory{{{"old", jet::DateTime{0.5}}, {"new", std::nullopt}}},
         jet::ExtendedDateTime{737954, 45900, 6789000}},
        {jet::Attachments{}, jet::MultiValue{}, jet::VersionHistory{}, std::monostate{}},
    };
    EXPECT_EQ(written(Format::JsonLines, {"A", "B", "C", "D"}, records),
              "{\"A\":[{\"name\":\"a,b.txt\",\"type\":\"txt\",\"data\":\"aGk=\"},{\"name\":\"x.png\",\"type\":\"png\",\"data\":\"\"}],"
              "\"B\":[1,\"x\\\"y\",\"1899-12-29T06:00:00\",null,1e+100],"
              "\"C\":[{\"text\":\"old\",\"modified\":\"1899-12-30T12:00:00\"},{\"text\":\"new\",\"modified\":null}],"
              "\"D\":\"2021-06-14T12:45:00.6789000\"}\n"
              "{\"A\":[],\"B\":[],\"C\":[],\"D\":null}\n");
    EXPECT_EQ(written(Format::Csv, {"A", "B", "C", "D"}, records),
              "A,B,C,D\r\n"
              "\"a,b.txt (2 bytes); x.png (0 bytes)\",\"1; x\"\"y; 1899-12-29T06:00:00; ; 1"
              + std::string(100, '0') + "\",old (1899-12-30T12:00:00); new,2021-06-14T12:45:00.6789000\r\n"
              "\"\",\"\",\"\",\r\n");
}

// On a terminal (kova-export's CSV): every control inside a value, CR and LF too, is escaped as
// kova-list escapes it; the CR LF that ends the header and each record stays.
TEST(RecordWriter, OutputForATerminalEscapesControlsInsideValuesAndKeepsRecordEnds)
{
    const std::vector<std::vector<dao::Variant>> records = {
        {std::string("a\x1b]52;c;x\x07\tb\r\nc"), std::string("\xc2\x9b" "c\xc3\xa9\x7f")},
        {std::string("over\rwritten"), std::monostate{}},
    };
    EXPECT_EQ(written(Format::Csv, {"A\r", "B"}, records, app::terminalSafe),
              "\"A\\x0d\",B\r\n"
              "\"a\\x1b]52;c;x\\x07\tb\\x0d\\x0ac\",\\u009bc\xc3\xa9\\x7f\r\n"
              "\"over\\x0dwritten\",\r\n");
}

// Field names equal without regard to case (a crafted file) come out as distinct CSV header names
// and JSON keys; a renamed field never takes the name of another field.
TEST(RecordWriter, EqualFieldNamesComeOutDistinct)
{
    const struct {
        std::vector<std::string> fields;
        std::vector<std::string> exported;
    } cases[] = {
        {{"A", "B"}, {"A", "B"}},
        {{"A", "A"}, {"A", "A (2)"}},
        {{"A", "a", "A"}, {"A", "a (2)", "A (3)"}},
        {{"A", "A", "A (2)"}, {"A", "A (3)", "A (2)"}},
        {{"A", "A", "a (2)", "A (3)"}, {"A", "A (4)", "a (2)", "A (3)"}},
        {{"A (2)", "A", "A"}, {"A (2)", "A", "A (3)"}},
    };
    for (const auto& c : cases) {
        std::vector<dao::FieldDef> fields;
        for (const std::string& name : c.fields)
            fields.push_back({name, 10});
        EXPECT_EQ(exportedNames(fields), c.exported);
    }
    const std::vector<std::vector<dao::Variant>> record = {{std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}};
    EXPECT_EQ(written(Format::Csv, {"Id", "ID", "Id (2)"}, record), "Id,ID (3),Id (2)\r\n1,2,3\r\n");
    EXPECT_EQ(written(Format::JsonLines, {"Id", "ID", "Id (2)"}, record), "{\"Id\":1,\"ID (3)\":2,\"Id (2)\":3}\n");
}

} // namespace
