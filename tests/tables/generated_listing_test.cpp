// The table lister on databases written by the test database generator: table names with
// blanks, counts of every width, and the catalog flags that decide what is listed.

#include "app/form1.h"
#include "generator.h"
#include "platform/gui/message_box.h"
#include "support/recorders.h"
#include "support/scratch_drive.h"

#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

namespace kova::tables {
namespace {

using generator::ColumnKind;

// The columns are the same for every table, so the tests vary just the name, the row count and the
// flags; flags of 0 make an ordinary table.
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
    // Three of the four names hold a blank: one at the front, one inside, and two in a row. The
    // tables are written out of name order, so the list expected below also shows the sorting.
    generator::writeDatabase({{table("Customer Orders", 3), table("Plain", 1), table(" Leading", 0),
                               table("Two  Blanks", 12)}},
                             drive.root() / "blanks.mdb");
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    app::Form1 form("C:\\blanks.mdb", messages, dialog);
    QStringList listWhenWarned;
    // The list is copied while each warning is open. The first copy holds one entry, the second
    // holds " Leading" and "Customer Orders" joined by a bar, so the end of a copy is the entry
    // added last.
    messages.onShow = [&](const QString&) { listWhenWarned << test::items(form.List2).join('|'); };
    form.KOVA_TABLES();

    const QString warning = "Warning - Table name has an embedded blank, which may cause other programs to fail.";
    // One warning comes for each name, not for each blank: "Two  Blanks" adds one, "Plain" none.
    EXPECT_EQ(messages.texts, QStringList(3, warning));
    // The order follows the names and not the counts. Three blanks separate the colon from the
    // name, so " Leading" shows four.
    EXPECT_EQ(test::items(form.List2), (QStringList{"              0:    Leading", "              3:   Customer Orders",
                                                    "              1:   Plain", "            12:   Two  Blanks"}));
    // Each warning came right after the entry of its own table.
    ASSERT_EQ(listWhenWarned.size(), 3);
    EXPECT_TRUE(listWhenWarned[0].endsWith("Leading"));
    EXPECT_TRUE(listWhenWarned[1].endsWith("Customer Orders"));
    EXPECT_TRUE(listWhenWarned[2].endsWith("Two  Blanks"));
}

TEST(GeneratedListing, AfterTenBlankNameWarningsOneMessageCountsTheRest)
{
    const QString warning = "Warning - Table name has an embedded blank, which may cause other programs to fail.";
    // Ten is the limit itself and brings no closing message, 11 gives the singular form, and 25
    // leaves 25 - 10 = 15 for the plural.
    const struct {
        int blankNames;
        QStringList last; // what follows the ten warnings
    } cases[] = {
        {10, {}},
        {11, {"Warning - 1 more table name has an embedded blank."}},
        {25, {"Warning - 15 more table names have an embedded blank."}},
    };
    for (const auto& c : cases) {
        test::ScratchDrive drive;
        generator::DatabaseDescription database{{table("Plain", 1)}};
        // Starting at 100 keeps every number at three digits, so sorting the names as text is also
        // sorting them by number.
        for (int i = 0; i < c.blankNames; ++i)
            database.tables.push_back(table("Name " + std::to_string(100 + i), 2));
        generator::writeDatabase(database, drive.root() / "many.mdb");
        test::MessageRecorder messages;
        test::OpenDialogRecorder dialog;
        app::Form1 form("C:\\many.mdb", messages, dialog);
        // Each message overwrites this, so after the run it holds the number of entries at the
        // last one. It would stay at -1 if no message came.
        int entriesAtLastMessage = -1;
        messages.onShow = [&](const QString&) { entriesAtLastMessage = form.List2->count(); };
        form.KOVA_TABLES();
        EXPECT_EQ(messages.texts, QStringList(10, warning) + c.last) << c.blankNames;
        // The extra entry is "Plain", which is listed but brings no warning.
        EXPECT_EQ(form.List2->count(), c.blankNames + 1);
        // With ten names the last message is the tenth warning, which opens before "Plain" is
        // listed, so the count would be 10 and not 11. With 25 the closing message finds all 26
        // entries.
        if (!c.last.isEmpty()) {
            EXPECT_EQ(entriesAtLastMessage, c.blankNames + 1); // the count comes once every entry is in
        }
        EXPECT_EQ(form.Label4->text(), QString("# of tables listed to date: %1").arg(c.blankNames + 1));
    }
}

// Names and paths that look like markup reach the table list, the warnings and the error box as
// the characters they are: an image tag is never loaded, a link never made.
TEST(GeneratedListing, NamesAndPathsThatLookLikeMarkupStayPlainText)
{
    // Reading /dev/zero never ends, so an image that was really loaded could not go unnoticed.
    // Both names hold a blank and so also pass through the warning.
    const std::string image = "<img src=\"/dev/zero\">", link = "<a href=\"x\">y</a>";
    test::ScratchDrive drive;
    generator::writeDatabase({{table(image, 1), table(link, 2)}}, drive.root() / "markup.mdb");
    test::MessageRecorder messages;
    test::OpenDialogRecorder dialog;
    app::Form1 form(QString(), messages, dialog);
    form.Text2->setText("C:\\markup.mdb");
    form.KOVA_TABLES();
    // "<a" sorts before "<i", so the link comes first although it was written second.
    EXPECT_EQ(test::items(form.List2), (QStringList{"              2:   " + QString::fromStdString(link),
                                                    "              1:   " + QString::fromStdString(image)}));
    // Qt guesses whether a tooltip is rich text, so a name shown in one could be drawn as markup;
    // the entries must carry no tooltip at all.
    for (int i = 0; i < form.List2->count(); ++i)
        EXPECT_FALSE(form.List2->item(i)->data(Qt::ToolTipRole).isValid());
    ASSERT_EQ(messages.texts.size(), 2); // both names hold a blank

    const QString badPath = "C:\\<b>bold</b>\\" + QString::fromStdString(image) + ".mdb";
    form.Text2->setText(badPath);
    form.KOVA_TABLES();
    ASSERT_EQ(messages.texts.size(), 3);
    // Sections count from 0, so this is the second line of the error message, which must give the
    // path exactly as typed.
    EXPECT_EQ(messages.texts[2].section('\n', 1, 1), badPath);

    // The real box shows each of these messages, and the names alone, as plain text.
    for (const QString& text : messages.texts + QStringList{QString::fromStdString(image), QString::fromStdString(link)}) {
        const auto box = gui::newMessageBox(&form, text);
        // Qt gives the text label of a message box this object name. The label is checked along
        // with the box because it is what draws the text.
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
    }
}

TEST(GeneratedListing, CountsOfEveryWidthAndTheFlagsThatHideTables)
{
    test::ScratchDrive drive;
    // The first six tables have counts of one to six digits. The others hold five rows each and
    // differ in their flags, save MSysOwn, which has none and so can be left out just for its
    // name.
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
    // Every further digit takes the place of two blanks: 14 stand before 7, 12 before 42, and 4
    // before 123456. SystemHigh, SystemLow and MSysOwn are missing, while the flags 0x1, 0x8 and
    // 0x40000 do not keep a table out.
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
    // None of the names holds a blank, and leaving a table out brings no message either.
    EXPECT_TRUE(messages.texts.isEmpty());
    // Tables left out are not counted: 12 were written and 3 are hidden, which makes 9.
    EXPECT_EQ(form.Label4->text(), "# of tables listed to date: 9");
}

} // namespace
} // namespace kova::tables
