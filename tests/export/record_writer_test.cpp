// The two record formats from values: CSV quoting and Null against empty text, JSON escapes and
// number forms, written through an Output into a pipe.

#include "export/record_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>

namespace {

using namespace kova;
using namespace kova::exporting;

// What the writer of `format` writes for the records `rows` of fields `names`.
std::string written(Format format, const std::vector<std::string>& names, const std::vector<std::vector<dao::Variant>>& rows)
{
    std::vector<dao::FieldDef> fields;
    for (const std::string& name : names)
        fields.push_back({name, 10});
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    {
        Output out(pipe[1], "pipe");
        const std::unique_ptr<RecordWriter> writer = newRecordWriter(format, fields);
        writer->begin(out);
        for (const auto& row : rows)
            writer->record(out, row);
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
              "{\"A\":true,\"B\\n\":9007199254740993,\"C\\\"\":-1.2345,\"\xc3\xa9\":100000000000000000000000}\n"
              "{\"A\":\"3q0=\",\"B\\n\":\"\",\"C\\\"\":\"1899-12-29T06:00:00\",\"\xc3\xa9\":\"nan\"}\n"
              "{\"A\":-50.325000,\"B\\n\":255,\"C\\\"\":0.5,\"\xc3\xa9\":\"\\u001b\\u009b\xf0\x9f\x98\x80\\\\\\ufffd\"}\n");
}

TEST(RecordWriter, OutputForATerminalEscapesItsControls)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    {
        Output out(pipe[1], "pipe");
        out.escapeControls();
        out.text = "a\x1b]52;c;x\x07\tb\r\n\xc2\x9b" "c\xc3\xa9\x7f";
        out.flush();
    }
    ::close(pipe[1]);
    char buffer[256];
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    ::close(pipe[0]);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
              "a\\x1b]52;c;x\\x07\tb\r\n\\u009bc\xc3\xa9\\x7f");
}

} // namespace
