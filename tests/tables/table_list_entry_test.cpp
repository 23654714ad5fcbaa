// The table list entry: the count right-aligned before the colon, the name after it.

#include "tables/table_list_entry.h"

#include <gtest/gtest.h>

namespace kova::tables {
namespace {

TEST(TableListEntry, PlacesTheCountByItsNumberOfDigits)
{
    const struct {
        std::int64_t count;
        const char* entry;
    } cases[] = {
        {0, "              0:   Orders"},
        {7, "              7:   Orders"},
        {42, "            42:   Orders"},
        {250, "          250:   Orders"},
        {1000, "        1000:   Orders"},
        {12345, "      12345:   Orders"},
        {999999, "    999999:   Orders"},
        {1234567, " 1234567:   Orders"},
        {12345678, " 2345678:   Orders"}, // only the last seven digits fit
        {-5, "            -5:   Orders"}, // the minus sign counts as a digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(tableListEntry(c.count, "Orders"), c.entry) << c.count;
    EXPECT_EQ(uncountedTableListEntry("Orders"), "              ?:   Orders");
}

TEST(TableListEntry, TheNameIsTheTextAfterTheFirstColonWithoutOuterBlanks)
{
    EXPECT_EQ(tableNameFromEntry(tableListEntry(250, "Customer Orders")), "Customer Orders");
    EXPECT_EQ(tableNameFromEntry(tableListEntry(3, "Time: 10:30")), "Time: 10:30");
    EXPECT_EQ(tableNameFromEntry("  5:   Orders   "), "Orders");
    EXPECT_EQ(tableNameFromEntry("no colon"), "");
}

} // namespace
} // namespace kova::tables
