// Rows from hand-made bytes: where each column's bytes are found. Jet 3 offsets are single bytes,
// and a jump table before the column count gives their high part once a row passes 256 bytes.

#include "crafted_pages.h"

#include "platform/jet/error.h"
#include "platform/jet/row.h"

#include <gtest/gtest.h>

#include <string>

namespace kova::jet::test {
namespace {

// Variable text columns 0..n-1.
TableDef variableColumns(std::size_t n)
{
    TableDef table;
    table.varColumns = static_cast<std::uint16_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        Column column;
        column.name = "Column" + std::to_string(i);
        column.type = kText;
        column.number = static_cast<std::uint16_t>(i);
        column.varIndex = static_cast<std::uint16_t>(i);
        table.columns.push_back(column);
    }
    return table;
}

struct JumpCase {
    const char* name;
    std::size_t fixedBytes;           // the fixed area before the values
    std::vector<std::size_t> lengths; // of the variable values, each filled with its own letter
    std::size_t jumpBytes;            // in the row: (row length - 1) / 256
};

TEST(Jet3Row, OffsetsTakeTheirHighPartFromTheJumpTable)
{
    const JumpCase cases[] = {
        {"NoJumpUnder256Bytes", 0, {3, 0, 5}, 0},
        // The row passes 256 bytes only by its offset table: its one jump byte is a dummy.
        {"DummyJumpByte", 4, {120, 120, 6}, 1},
        // The third value starts past 256.
        {"OneJump", 0, {200, 100, 7}, 1},
        // The second value spans 256 and 512: two jump bytes name the same value index.
        {"TwoJumpsAtOneValue", 2, {10, 600, 3, 0}, 2},
        // The end of the values lies right at a boundary.
        {"EndAtTheBoundary", 0, {100, 155}, 1},
        {"EndPastTheBoundary", 0, {100, 156, 0}, 1},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        RowContent content;
        content.columns = static_cast<std::uint16_t>(c.lengths.size());
        content.fixed.assign(c.fixedBytes, 0xEE);
        content.present = (1u << c.lengths.size()) - 1;
        for (std::size_t i = 0; i < c.lengths.size(); ++i)
            content.variable.push_back(ByteString(c.lengths[i], static_cast<std::uint8_t>('a' + i)));
        const ByteString bytes = jet3Row(content);
        ASSERT_EQ((bytes.size() - 1) / 256, c.jumpBytes);

        const TableDef table = variableColumns(c.lengths.size());
        const Row row(Bytes(bytes, 7), kJet3Format, table);
        for (std::size_t i = 0; i < c.lengths.size(); ++i) {
            const std::optional<Bytes> value = row.bytes(table.columns[i]);
            ASSERT_TRUE(value) << "column " << i;
            EXPECT_EQ(ByteString(value->data(), value->data() + value->size()), content.variable[i]) << "column " << i;
        }
    }
}

// Jump bytes that send an offset past the row are a damaged row, never a read outside it.
TEST(Jet3Row, AJumpPastTheRowIsDamage)
{
    RowContent content;
    content.columns = 2;
    content.variable = {ByteString(200, 'a'), ByteString(100, 'b')};
    content.present = 3;
    ByteString bytes = jet3Row(content);
    // The one jump byte, right before the column count and the one-byte null mask, names the
    // end offset (index 2); naming value 1 moves its start past the values.
    ASSERT_EQ(bytes.at(bytes.size() - 3), 2);
    bytes.at(bytes.size() - 3) = 1;
    const TableDef table = variableColumns(2);
    const Row row(Bytes(bytes, 7), kJet3Format, table);
    EXPECT_THROW(row.bytes(table.columns[1]), Error);
}

} // namespace
} // namespace kova::jet::test
