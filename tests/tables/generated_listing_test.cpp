// The table lister on databases written by the test database generator: table names with
// blanks, counts of every width, and the catalog flags that decide what is listed.

#include "app/form1.h"
#include "generator.h"
#include "support/recorders.h"
#include "support/scratch_drive.h"

#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace kova::tables {
namespace {

using generator::ColumnKind;

generator::TableDescription table(const std::string& name, std::uint64_t rows, std::uint32_t flags = 0)
{
    generator::TableDescription t;
    t.name = name;
    t.columns = {{"Id", ColumnKind::Long}, {"Name", ColumnKind::Text}};
    t.rows = rows;
    t.flags = flags;
    return t;
}

TEST(GeneratedListing, EachNameWithABlankIsWarnedAboutAfterItsEntry)
{
    test::ScratchDrive drive;
    generator::writeDatabase({{table("Customer Orders", 3), table("Plain", 1), table(" Leading", 0),
                               table("Two  Blanks", 12)}},
                             drive.root() / "blanks.mdb");
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    app::Form1 form("C:\\blanks.mdb", messages, dialog);
    QStringList listWhenWarned;
    messages.onShow = [&](const QString&) { listWhenWarned << test::items(form.List2).join('|'); };
    form.KOVA_TABLES();

    const QString warning = "Warning - Table name has an embedded blank, which may cause other programs to fail.";
    EXPECT_EQ(messages.texts, QStringList(3, warning));
    EXPECT_EQ(test::items(form.List2), (QStringList{"              0:    Leading", "              3:   Customer Orders",
                                                    "              1:   Plain", "            12:   Two  Blanks"}));
    // Each warning came right after the entry of its own table.
    ASSERT_EQ(listWhenWarned.size(), 3);
    EXPECT_TRUE(listWhenWarned[0].endsWith("Leading"));
    EXPECT_TRUE(listWhenWarned[1].endsWith("Customer Orders"));
    EXPECT_TRUE(listWhenWarned[2].endsWith("Two  Blanks"));
}

TEST(GeneratedListing, CountsOfEveryWidthAndTheFlagsThatHideTables)
{
    test::ScratchDrive drive;
    generator::writeDatabase(
        {{table("A1", 7), table("A2", 42), table("A3", 250), table("A4", 1000), table("A5", 12345),
          table("A6", 123456), table("SystemHigh", 5, 0x80000000), table("SystemLow", 5, 0x2),
          table("Temporary", 5, 0x1), table("Hidden", 5, 0x8), table("Complex", 5, 0x40000),
          table("MSysOwn", 5, 0x0)}},
        drive.root() / "counts.mdb");
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    app::Form1 form("C:\\counts.mdb", messages, dialog);
    form.KOVA_TABLES();
    EXPECT_EQ(test::items(form.List2), (QStringList{
                                           "              7:   A1",
                                           "            42:   A2",
                                           "          250:   A3",
                                           "        1000:   A4",
                                           "      12345:   A5",
                                           "    123456:   A6",
                                           "              5:   Complex",
                                           "              5:   Hidden",
                                           "              5:   Temporary",
                                       }));
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(form.Label4->text(), "# of tables listed to date: 9");
}

} // namespace
} // namespace kova::tables
