// COPY ... FROM STDIN and TO STDOUT: the text form's escaping, which keeps every value inside its
// field, and rows streamed into the private server in the text and the binary form and read back
// exactly.

#include "convert/pg_connection.h"
#include "convert/pg_copy.h"
#include "convert/pg_transaction.h"
#include "convert/postgres_error.h"
#include "support/postgres_server.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kova::convert {
namespace {

using test::sharedPostgresServer;

// Gives one row alone, for comparison with the expected text. appendCopyTextRow adds to what its
// string already holds, which the tests below use to put several rows into one buffer.
std::string textRow(std::vector<CopyField> fields)
{
    std::string out;
    appendCopyTextRow(out, fields);
    return out;
}

TEST(PostgresCopyText, EveryValueStaysInItsField)
{
    struct Case {
        std::vector<CopyField> fields;
        std::string row;
    };
    // A missing value is written as \N and an empty text as nothing at all, so a text that really
    // reads \N has its backslash doubled. The same doubling keeps the text \. from being read as
    // the end of the data. Tab, line feed, carriage return and backslash are escaped, and the
    // other control characters shown go out as they are. A row without fields is just its line
    // break.
    const std::vector<Case> cases{
        {{"a", "b"}, "a\tb\n"},
        {{std::nullopt, ""}, "\\N\t\n"},
        {{"\\N"}, "\\\\N\n"},
        {{"\\."}, "\\\\.\n"},
        {{"tab\there"}, "tab\\there\n"},
        {{"line\nnext\r\n"}, "line\\nnext\\r\\n\n"},
        {{"back\\slash\\"}, "back\\\\slash\\\\\n"},
        {{"\x01\x08\x0b\x0c\x7f é"}, "\x01\x08\x0b\x0c\x7f é\n"},
        {{}, "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textRow(c.fields), c.row);
    // The length is given because the view would otherwise end at the NUL. The value is refused,
    // not cut to "a".
    EXPECT_THROW(textRow({std::string_view("a\0b", 3)}), PostgresError);
}

TEST(PostgresCopyText, RowsArriveExactly)
{
    PgConnection connection(sharedPostgresServer().freshDatabase());
    connection.execute("CREATE TABLE \"a table\" (id int, \"first value\" text, second text)");
    // The values include the two texts with a meaning of their own in COPY, \N and \., and one of
    // 70000 characters, so that a single field spans many of the pieces written below.
    const std::vector<std::pair<PgValue, PgValue>> values{
        {"tab\there", "line\nnext"}, {"cr\r\n", "back\\slash"}, {"\\N", std::nullopt}, {"\\.", ""},
        {"\x01\x02\x7f binary-ish \x1b[31m", "Grüße 😀"}, {std::string(70000, 'w'), "end\\"},
    };
    std::string data;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string id = std::to_string(i);
        const std::vector<CopyField> row{id, values[i].first, values[i].second};
        appendCopyTextRow(data, row);
    }
    PgCopy copy(connection, "COPY \"a table\" (id, \"first value\", second) FROM STDIN");
    // In pieces that cut rows and escapes apart, as a stream of buffers does.
    for (std::size_t at = 0; at < data.size(); at += 7)
        copy.write(std::string_view(data).substr(at, 7));
    // finish ends the COPY and gives the number of rows that the server took, which must be the
    // six built above.
    EXPECT_EQ(copy.finish(), static_cast<long long>(values.size()));

    std::vector<PgRow> expected;
    for (const auto& [first, second] : values)
        expected.push_back({first, second});
    EXPECT_EQ(connection.query("SELECT \"first value\", second FROM \"a table\" ORDER BY id"), expected);

    // And out again through COPY TO, unescaped to the same values.
    std::vector<PgRow> copied;
    // The callback is given a view of the row, so each value is copied into a string of its own
    // before it is kept past the call.
    copyOut(connection, "SELECT \"first value\", second FROM \"a table\" ORDER BY id", [&](CopyRowView row) {
        PgRow values;
        for (const auto& value : row)
            values.push_back(value ? PgValue(std::string(*value)) : std::nullopt);
        copied.push_back(std::move(values));
    });
    EXPECT_EQ(copied, expected);
}

// The way back from a row, without its line break, to its values. It has to read more than
// appendCopyTextRow writes, since the text form also allows octal and hexadecimal escapes.
TEST(PostgresCopyText, RowsSplitIntoTheirValues)
{
    using Fields = std::vector<std::optional<std::string>>;
    struct Case {
        std::string_view row;
        std::optional<Fields> fields; // none: not a row in the text form
    };
    // An octal escape takes up to three digits: \101 is 65, the letter A, and \1010 is A followed
    // by the character 0. \777 is 511, of which the low eight bits are kept, giving 255. A
    // hexadecimal escape takes up to two, so \x4g is byte 4 and then g, while \xg has no digit and
    // is just xg. An empty row is one empty field, not none. A lone backslash at the end of a
    // field makes the row invalid.
    const std::vector<Case> cases{
        {"a\tb", Fields{"a", "b"}},
        {"\\N\t\t\\\\N", Fields{std::nullopt, "", "\\N"}},
        {"", Fields{""}},
        {"\\b\\f\\n\\r\\t\\v\\\\", Fields{"\b\f\n\r\t\v\\"}},
        {"\\101\\0\\7x\\1010", Fields{std::string("A\0\7x" "A0", 6)}},
        {"\\x41\\x4g\\xg\\q", Fields{"A\x04gxgq"}},
        {"\\777", Fields{"\xff"}},
        {"ends in\\", std::nullopt},
        {"a\tends in\\\tc", std::nullopt},
    };
    // Both are used again for every case, so a call must not leave values of the row before in the
    // result. The fields are views, and are therefore copied into strings before the next call.
    std::string scratch;
    std::vector<std::optional<std::string_view>> split;
    for (const Case& c : cases) {
        const bool valid = splitCopyTextRow(c.row, scratch, split);
        ASSERT_EQ(valid, c.fields.has_value()) << c.row;
        if (!valid)
            continue;
        Fields fields;
        for (const auto& field : split)
            fields.push_back(field ? std::optional<std::string>(std::string(*field)) : std::nullopt);
        EXPECT_EQ(fields, *c.fields) << c.row;
    }
}

// The callback throws at the tenth of 200000 rows, while the server still has far more to send.
// The exception has to reach the caller with its own type, and the rest of the COPY has to be
// cleared away before the connection can take another statement.
TEST(PostgresCopy, ACopyOutStoppedHalfWayLeavesTheConnectionUsable)
{
    PgConnection connection(sharedPostgresServer().freshDatabase());
    int seen = 0;
    EXPECT_THROW(copyOut(connection, "SELECT g, repeat('x', 1000) FROM generate_series(1, 200000) g",
                         [&](CopyRowView) {
                             if (++seen == 10)
                                 throw std::runtime_error("enough");
                         }),
                 std::runtime_error);
    // No further row is handed to the callback once it has thrown.
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(connection.query("SELECT 1"), (std::vector<PgRow>{{"1"}}));
    // Here the COPY fails before its first row, and the connection has to stay usable after that
    // as well.
    EXPECT_THROW(copyOut(connection, "SELECT * FROM missing", [](CopyRowView) {}), PostgresError);
    EXPECT_EQ(connection.query("SELECT 2"), (std::vector<PgRow>{{"2"}}));
}

TEST(PostgresCopyBinary, RowsArriveExactly)
{
    PgConnection connection(sharedPostgresServer().freshDatabase());
    connection.execute("CREATE TABLE t (id int4, name text, data bytea)");
    // All 256 byte values, among them NUL, tab, line feed and backslash, which the binary form
    // must carry without escaping.
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    // An int4 in the binary form is four bytes with the highest first. The lengths are given
    // because the literals contain NULs. The third, ff ff ff fe, is -2 in two's complement.
    const std::string one("\0\0\0\1", 4);
    const std::string two("\0\0\0\2", 4);
    const std::string negative("\xff\xff\xff\xfe", 4);

    std::string data;
    // The order is fixed by the format: the header once, then the rows, then the trailer.
    appendCopyBinaryHeader(data);
    appendCopyBinaryRow(data, std::vector<CopyField>{one, "tab\tnew\nline \\N", everyByte});
    appendCopyBinaryRow(data, std::vector<CopyField>{two, std::nullopt, ""});
    appendCopyBinaryRow(data, std::vector<CopyField>{negative, "", std::nullopt});
    appendCopyBinaryTrailer(data);
    PgCopy copy(connection, "COPY t FROM STDIN (FORMAT binary)");
    copy.write(data);
    EXPECT_EQ(copy.finish(), 3);

    std::string hex;
    // Two lower-case digits for each byte, the same form that the server's encode gives in the
    // query below.
    for (int b = 0; b < 256; ++b) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    // Descending order puts -2 last, which shows that the server read its bytes as a signed
    // number. The empty text and the missing value change places between the second and third row
    // written, so each is checked in both a text and a bytea column.
    EXPECT_EQ(connection.query("SELECT id, name, encode(data, 'hex') FROM t ORDER BY id DESC"),
              (std::vector<PgRow>{{"2", std::nullopt, ""}, {"1", "tab\tnew\nline \\N", hex}, {"-2", "", std::nullopt}}));
}

// Three copies that must leave no row: one refused by the server, one dropped without finish, and
// one finished in a transaction that is not committed. Each has its own block, so that its PgCopy
// is gone before the connection is used again.
TEST(PostgresCopy, ARefusedOrAbandonedCopyLeavesNothing)
{
    PgConnection connection(sharedPostgresServer().freshDatabase());
    connection.execute("CREATE TABLE t (id int, v text)");

    // A value the column cannot take: the server's reason and code, and no row of the COPY.
    {
        PgCopy copy(connection, "COPY t FROM STDIN");
        std::string data;
        // This row is valid by itself. It must vanish with the bad one, because a COPY is a single
        // statement that succeeds or fails as a whole.
        appendCopyTextRow(data, std::vector<CopyField>{"1", "fine"});
        appendCopyTextRow(data, std::vector<CopyField>{"not a number", "bad"});
        copy.write(data);
        try {
            copy.finish();
            FAIL() << "a text went into an integer column";
        } catch (const PostgresError& error) {
            // 22P02 is PostgreSQL's code for a text that is not valid for the type, here an int.
            EXPECT_EQ(error.sqlState(), "22P02");
            EXPECT_NE(std::string(error.what()).find("not a number"), std::string::npos) << error.what();
        }
    }
    // Given up half-way (a failure reading the source), and a COPY in a transaction not committed.
    {
        PgCopy copy(connection, "COPY t FROM STDIN");
        // The first line is a complete row and the second lacks its line break. Had the destructor
        // ended the COPY as if it were complete, row 2 would be in the table.
        copy.write("2\tleft\n3\thalf");
    }
    {
        PgTransaction transaction(connection);
        PgCopy copy(connection, "COPY t FROM STDIN");
        copy.write("4\tcopied\n");
        // The count of 1 says only that the server took the row; without a commit it goes when the
        // transaction does.
        EXPECT_EQ(copy.finish(), 1);
    }
    EXPECT_EQ(connection.query("SELECT count(*) FROM t"), (std::vector<PgRow>{{"0"}}));

    // The connection takes statements again, and a COPY into a missing table says so.
    EXPECT_THROW(PgCopy(connection, "COPY missing FROM STDIN"), PostgresError);
    // The single row found afterwards also shows that nothing of the earlier copies appeared
    // later.
    connection.query("INSERT INTO t VALUES ($1, $2)", {"5", "after"});
    EXPECT_EQ(connection.query("SELECT v FROM t"), (std::vector<PgRow>{{"after"}}));
}

} // namespace
} // namespace kova::convert
