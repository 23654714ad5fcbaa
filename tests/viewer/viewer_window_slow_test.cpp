// The record viewer through the real windows on a generated file with large memos, viewed a
// hundred times.

#include "generator.h"
#include "viewer_window.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kova::viewer {
namespace {

// A person can look at a table's large memos again and again in one session: the bound on what
// records reach through pointers, which guards whole reads of a crafted file, never refuses them.
TEST_F(ViewerWindow, LargeMemosShowAgainAndAgain)
{
    generator::TableDescription notes;
    notes.name = "Notes";
    notes.columns = {{"Id", generator::ColumnKind::Long, 50, true}, {"Note", generator::ColumnKind::Memo}};
    notes.rows = 2;
    notes.memoLength = 50000;
    generator::writeDatabase({{notes}}, drive.root() / "notes.mdb");
    path_ = drive.root() / "notes.mdb";
    form_ = std::make_unique<app::Form1>("C:\\notes.mdb", messages, dialog);
    form_->KOVA_TABLES();
    click("Notes");
    const QString first = fieldText();
    ASSERT_GT(first.size(), 25000);
    // Each view reads some 50 KB through pointers: a hundred views take twice the budget.
    for (int view = 0; view < 100; ++view) {
        viewer().Text2->setText(view % 2 ? "0" : "1");
        viewer().Command1->click();
    }
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("\n").left(300).toStdString();
    EXPECT_EQ(fieldText(), first);
}

} // namespace
} // namespace kova::viewer
