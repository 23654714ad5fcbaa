// The record viewer through the real windows: the secondary window's controls, the table list
// toggle, Show_Record, "Next" and the scroll bar.

#include "app/form1.h"
#include "generator.h"
#include "viewer_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace kova::viewer {
namespace {

// The middle of a part of the scroll bar (an arrow, the trough, the box), as the style lays it out.
QPoint middleOf(QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    QRect rect = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    if (part == QStyle::SC_ScrollBarAddPage) // the far end of the trough, away from the box
        rect.setLeft(rect.right() - 3);
    return rect.center();
}

TEST_F(ViewerWindow, TheSecondaryWindowHasEveryControlAtItsPlace)
{
    Form2 form(messages);
    EXPECT_EQ(form.windowTitle(), "Form2");
    EXPECT_EQ(form.geometry(), QRect(66, 438, 893, 323));
    const struct {
        QWidget* control;
        QString text;
        QRect place;
        bool visible;
    } controls[] = {
        {form.HScroll1, "", {520, 8, 145, 17}, true},
        {form.Command2, "View List of MS Access DataBases", {336, 304, 233, 17}, false},
        {form.List1, "", {8, 24, 881, 277}, false},
        {form.Text3, "Text3", {824, 0, 65, 25}, true},
        {form.Command1, "Next", {672, 0, 41, 25}, true},
        {form.Text2, "Text2", {744, 0, 57, 25}, true},
        {form.Text1, "Text1", {8, 24, 881, 273}, true},
        {form.Label3, "Rec", {720, 8, 25, 17}, true},
        {form.Label2, "of", {808, 8, 17, 17}, true},
        {form.Label1, "Label1", {8, 8, 505, 17}, true},
    };
    for (const auto& c : controls) {
        const QString name = c.control->objectName();
        EXPECT_EQ(c.control->geometry(), c.place) << name.toStdString();
        EXPECT_EQ(c.control->isVisibleTo(&form), c.visible) << name.toStdString();
        QString text;
        if (auto* l = qobject_cast<QLabel*>(c.control))
            text = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(c.control))
            text = e->text();
        else if (auto* b = qobject_cast<QPushButton*>(c.control))
            text = b->text();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(c.control))
            text = t->toPlainText();
        EXPECT_EQ(text, c.text) << name.toStdString();
    }
    EXPECT_EQ(form.HScroll1->minimum(), 0);
    EXPECT_EQ(form.HScroll1->maximum(), 32767);
    EXPECT_EQ(form.HScroll1->value(), 0);
    EXPECT_EQ(form.HScroll1->singleStep(), 1);
    EXPECT_EQ(form.HScroll1->pageStep(), 1);
    EXPECT_EQ(form.Text1->font().family(), "Courier New");
    EXPECT_DOUBLE_EQ(form.Text1->font().pointSizeF(), 8.25);
    EXPECT_EQ(form.Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.Text1);
    QStringList chain;
    QWidget* w = form.Text1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form.Text1 && chain.size() < 20);
    EXPECT_EQ(chain.mid(0, 7), (QStringList{"Text1", "Text2", "Command1", "Text3", "List1", "Command2", "HScroll1"}));
}

TEST_F(ViewerWindow, AClickShowsRecordOneAndNextStepsOn)
{
    app::Form1& form = listed("jet4/jackcess-testV2000.mdb");
    click("Table1");
    ASSERT_TRUE(form.ViewerOpen);
    EXPECT_EQ(viewer().Text2->text(), "1");
    EXPECT_EQ(viewer().Text3->text(), "2");
    EXPECT_EQ(viewer().Label1->text(), "Field Names       Record# 1 of Table:Table1");
    EXPECT_EQ(viewer().HScroll1->maximum(), 2);
    EXPECT_EQ(viewer().windowTitle(), "Form2");
    EXPECT_EQ(fieldText(), kovaList("Table1", "1"));
    EXPECT_TRUE(fieldText().startsWith("A                   abcdefg\r\n"));
    EXPECT_TRUE(fieldText().contains("\r\nI                   -1")); // Yes/No: Yes is -1

    viewer().Command1->click();
    EXPECT_EQ(form.CurRecNo, 2);
    EXPECT_EQ(viewer().Label1->text(), "Field Names       Record# 2 of Table:Table1");
    EXPECT_EQ(viewer().Text2->text(), "2");
    EXPECT_EQ(fieldText(), kovaList("Table1", "2"));
    EXPECT_TRUE(fieldText().contains("\r\nI                    0")); // No is 0

    viewer().Command1->click(); // past the last record: cut to the count
    EXPECT_EQ(form.CurRecNo, 3);
    EXPECT_EQ(viewer().Label1->text(), "Field Names       Record# 2 of Table:Table1");
    EXPECT_EQ(viewer().Text2->text(), "2");
    EXPECT_EQ(viewer().HScroll1->value(), 0); // Show_Record never moves the bar
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
}

TEST_F(ViewerWindow, TheScrollBarShowsRecordPositionPlusOne)
{
    app::Form1& form = listed("jet3/jackcess-testIndexCodesV1997.mdb");
    click("Table1");
    viewer().HScroll1->setValue(99);
    EXPECT_EQ(form.CurRecNo, 100);
    EXPECT_EQ(viewer().Label1->text(), "Field Names       Record# 100 of Table:Table1");
    EXPECT_EQ(fieldText(), kovaList("Table1", "100"));
    viewer().HScroll1->setValue(0); // back to record 1: the heading names it
    EXPECT_EQ(viewer().Text2->text(), "1");
    EXPECT_EQ(viewer().Label1->text(), "Field Names       Record# 1 of Table:Table1");
    EXPECT_EQ(fieldText(), kovaList("Table1", "1"));
    viewer().HScroll1->setValue(viewer().HScroll1->maximum()); // the count: the last record
    EXPECT_EQ(viewer().Label1->text(), "Field Names       Record# 275 of Table:Table1");
}

TEST_F(ViewerWindow, NextReadsTheRecordNumberBox)
{
    app::Form1& form = listed("jet3/jackcess-testIndexCodesV1997.mdb");
    click("Table1");
    const struct {
        QString typed;
        QString shownNumber;
        QString listed; // the record kova-list shows
    } cases[] = {
        {"9", "10", "10"},
        {"0", "1", "1"}, // back to record 1: the heading names it, as any other
        {"-7", "1", "1"},
        {"1.5", "2.5", "3"}, // moves 1.5 records: rounded to even, 2
        {"2.5", "3.5", "3"}, // moves 2.5 records: rounded to even, 2
    };
    for (const auto& c : cases) {
        viewer().Text2->setText(c.typed);
        viewer().Command1->click();
        EXPECT_EQ(viewer().Text2->text(), c.shownNumber) << c.typed.toStdString();
        EXPECT_EQ(viewer().Label1->text(), "Field Names       Record# " + c.shownNumber + " of Table:Table1");
        EXPECT_EQ(fieldText().toStdString(), kovaList("Table1", c.listed).toStdString()) << c.typed.toStdString();
    }
    const QString before = fieldText();
    const double recNo = form.CurRecNo;
    viewer().Text2->setText("Text2");
    viewer().Command1->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains("Text2")) << messages.texts[0].toStdString();
    EXPECT_EQ(fieldText(), before);
    EXPECT_EQ(form.CurRecNo, recNo);
}

TEST_F(ViewerWindow, AnEmptyTableShowsItsFieldNamesOnly)
{
    app::Form1& form = listed("jet4/jackcess-testV2000.mdb");
    click("Table1");
    viewer().Command1->click();
    click("Table2"); // closes
    EXPECT_EQ(form.form2(), nullptr);
    click("Table2"); // opens on the empty table, in a fresh window
    EXPECT_EQ(viewer().Text3->text(), "0");
    EXPECT_EQ(viewer().Text2->text(), "Text2");
    EXPECT_EQ(viewer().Label1->text(), "Label1");
    EXPECT_EQ(viewer().HScroll1->maximum(), 32767);
    EXPECT_FALSE(fieldText().isEmpty());
    EXPECT_FALSE(fieldText().contains("  ")); // names alone, no padding
    EXPECT_EQ(fieldText(), kovaList("Table2", "1"));

    // "Next" now finds no number in the box: nothing changes.
    viewer().Command1->click();
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(viewer().Text3->text(), "0");
}

TEST_F(ViewerWindow, TheTableListTogglesTheViewer)
{
    app::Form1& form = listed("jet4/jackcess-testV2000.mdb");
    click("Table1");
    EXPECT_TRUE(form.ViewerOpen);
    EXPECT_TRUE(viewer().isVisible());
    click("Table3"); // a second click closes, on whatever table it lands
    EXPECT_FALSE(form.ViewerOpen);
    EXPECT_EQ(form.form2(), nullptr);
    click("Table1");
    EXPECT_TRUE(form.ViewerOpen);
    EXPECT_EQ(viewer().Text3->text(), "2");

    viewer().close(); // through its frame: unloaded, but the toggle still says open
    QTest::qWait(1);
    EXPECT_EQ(form.form2(), nullptr);
    EXPECT_TRUE(form.ViewerOpen);
    click("Table1"); // the closing path: nothing is shown
    EXPECT_FALSE(form.ViewerOpen);
    EXPECT_EQ(form.form2(), nullptr);
    click("Table1");
    EXPECT_NE(form.form2(), nullptr);
}

TEST_F(ViewerWindow, TheKeyboardMovesTheSelectionAndEnterActsAsAClick)
{
    app::Form1& form = listed("jet4/jackcess-testV2000.mdb");
    form.List2->setFocus();
    form.List2->setCurrentRow(0);
    QTest::keyClick(form.List2, Qt::Key_Down);
    QTest::keyClick(form.List2, Qt::Key_Down);
    EXPECT_FALSE(form.ViewerOpen);
    EXPECT_EQ(form.List2->currentRow(), 2);
    QTest::keyClick(form.List2, Qt::Key_Return);
    EXPECT_TRUE(form.ViewerOpen);
    EXPECT_EQ(form.Text4->text(), "Table3");
    QTest::keyClick(form.List2, Qt::Key_Return);
    EXPECT_FALSE(form.ViewerOpen);
}

TEST_F(ViewerWindow, WithoutASelectionTheUserIsAskedForATable)
{
    app::Form1& form = listed("jet4/jackcess-testV2000.mdb");
    click("Table1");
    viewer().Command1->click();
    const QString before = fieldText();
    form.KOVA_TABLES(); // a new listing empties the table list
    viewer().HScroll1->setValue(1);
    EXPECT_EQ(messages.texts, QStringList{"Please select a tablename."});
    EXPECT_EQ(viewer().Text2->text(), "1"); // the bar wrote its place before the request
    EXPECT_EQ(fieldText(), before);
}

TEST_F(ViewerWindow, ARecordThatCannotBeReadIsToldAndTheWindowStaysAsItWas)
{
    app::Form1& form = listed("jet4/jackcess-testV2000.mdb");
    click("Table1");
    const QString before = fieldText();
    form.Text2->setText("C:\\db\\gone.mdb"); // values come from the path box's database
    viewer().Command1->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains("Table1") && messages.texts[0].contains("gone.mdb"))
        << messages.texts[0].toStdString();
    EXPECT_EQ(fieldText(), before);
    EXPECT_EQ(viewer().Text2->text(), "1");

    // Before any database was listed nothing is loaded at all.
    app::Form1 fresh(QString(), messages, dialog);
    fresh.List2->addItem("              2:   Table1");
    fresh.List2->setCurrentRow(0);
    fresh.Show_Record(1);
    EXPECT_EQ(fresh.form2(), nullptr);
    EXPECT_EQ(messages.texts.size(), 2);
}

TEST_F(ViewerWindow, LongFieldNamesAreCutAndValuesOfEveryKindShow)
{
    listed("jet4/jackcess-test2V2000.mdb");
    click("MSP_PROJECTS");
    const QStringList lines = fieldText().split("\r\n");
    ASSERT_GT(lines.size(), 10);
    // "PROJ_OPT_CALC_ACT_COSTS" cut to 20 characters, the value right after it.
    EXPECT_TRUE(lines[3].startsWith("PROJ_OPT_CALC_ACT_CO")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].mid(20) == "-1" || lines[3].mid(20) == " 0") << lines[3].toStdString();
    EXPECT_EQ(fieldText(), kovaList("MSP_PROJECTS", "1"));
}

TEST_F(ViewerWindow, TheScrollBarReaches32768RecordsAndNextGoesBeyond)
{
    generator::TableDescription big;
    big.name = "Big";
    big.columns = {{"Id", generator::ColumnKind::Long, 50, true}, {"Note", generator::ColumnKind::Text}};
    big.rows = 40000;
    generator::writeDatabase({{big}}, drive.root() / "big.mdb");
    path_ = drive.root() / "big.mdb";
    form_ = std::make_unique<app::Form1>("C:\\big.mdb", messages, dialog);
    form_->KOVA_TABLES();
    click("Big");
    EXPECT_EQ(viewer().Text3->text(), "40000");
    EXPECT_EQ(viewer().HScroll1->maximum(), 32767);
    viewer().HScroll1->setValue(32767);
    EXPECT_EQ(viewer().Label1->text(), "Field Names       Record# 32768 of Table:Big");
    EXPECT_TRUE(fieldText().startsWith("Id                  32768\r\n")) << fieldText().toStdString();
    viewer().Text2->setText("39999");
    viewer().Command1->click();
    EXPECT_EQ(viewer().Label1->text(), "Field Names       Record# 40000 of Table:Big");
    EXPECT_TRUE(fieldText().startsWith("Id                  40000\r\n")) << fieldText().toStdString();
    EXPECT_EQ(fieldText(), kovaList("Big", "40000"));
}

// Each user action on the scroll bar gives one Change, with the place it reached: the record
// shown is the bar's place plus one.
TEST_F(ViewerWindow, TheScrollBarChangesOncePerAction)
{
    listed("jet3/jackcess-testIndexCodesV1997.mdb"); // Table1 has 275 records
    click("Table1");
    Form2& form = viewer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QScrollBar* bar = form.HScroll1;
    QSignalSpy changes(&form, &Form2::recordRequested);
    const auto shows = [&](const char* action, int before) {
        SCOPED_TRACE(action);
        EXPECT_EQ(changes.size(), 1);
        EXPECT_GT(bar->value(), before);
        EXPECT_EQ(form.Text2->text(), QString::number(bar->value() + 1));
        EXPECT_EQ(form.Label1->text(), QString("Field Names       Record# %1 of Table:Table1").arg(bar->value() + 1));
        changes.clear();
    };

    int before = bar->value();
    QTest::mouseClick(bar, Qt::LeftButton, {}, middleOf(bar, QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(bar->value(), before + 1);
    shows("a click on the arrow: one step", before);

    before = bar->value();
    QTest::mouseClick(bar, Qt::LeftButton, {}, middleOf(bar, QStyle::SC_ScrollBarAddPage));
    EXPECT_EQ(bar->value(), before + 1);
    shows("a click in the trough: one step", before);

    before = bar->value();
    QTest::mousePress(bar, Qt::LeftButton, {}, middleOf(bar, QStyle::SC_ScrollBarAddLine));
    // Past the bar's delay before it repeats the step: it has stepped again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() >= before + 2; }, 60000)) << bar->value();
    EXPECT_EQ(changes.size(), 0); // nothing while the press lasts
    QTest::mouseRelease(bar, Qt::LeftButton, {}, middleOf(bar, QStyle::SC_ScrollBarAddLine));
    shows("a held arrow: one Change when let go", before);

    before = bar->value();
    QPoint at = middleOf(bar, QStyle::SC_ScrollBarSlider);
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    for (int i = 0; i < 10; ++i) {
        at += QPoint(2, 0);
        QTest::mouseMove(bar, at);
    }
    EXPECT_GE(bar->sliderPosition(), before + 10); // the box passed ten places and more
    EXPECT_EQ(changes.size(), 0);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    shows("a drag: one Change when the box is let go", before);

    before = bar->value();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->value(), before + 1);
    shows("the Right key: one step forward", before);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->value(), before);
    EXPECT_EQ(changes.size(), 1);
    changes.clear();
    QTest::qWait(100); // a while in which a late Change would come
    EXPECT_EQ(changes.size(), 0);
}

// A message shown from a Change takes the mouse release, as a modal box does; the bar must not
// go on stepping behind it. Here every Change asks for a table, since the new listing emptied the
// table list, and the person reads each message for a while before closing it.
TEST_F(ViewerWindow, AMessageFromAChangeNeverLeadsToAnother)
{
    app::Form1& form = listed("jet3/jackcess-testIndexCodesV1997.mdb");
    click("Table1");
    form.KOVA_TABLES();
    messages.texts.clear();
    Form2& viewerForm = viewer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewerForm));
    QScrollBar* bar = viewerForm.HScroll1;
    messages.onShow = [&](const QString&) {
        if (messages.texts.size() == 1) // the modal box's own event loop, while it is read
            QTest::qWait(800);
    };
    const QPoint arrow = middleOf(bar, QStyle::SC_ScrollBarAddLine);
    const int pressedAt = bar->value();
    QTest::mousePress(bar, Qt::LeftButton, {}, arrow);
    // Held past the bar's delay before it repeats the step, until it has stepped again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.texts.isEmpty() || bar->value() >= pressedAt + 2; }, 60000))
        << bar->value();
    if (messages.texts.isEmpty()) // the message waits for the release, which then reaches the bar
        QTest::mouseRelease(bar, Qt::LeftButton, {}, arrow);
    // A while in which a bar still stepping behind the closed message would show another.
    QTest::qWait(800);
    EXPECT_EQ(messages.texts, QStringList{"Please select a tablename."});
    EXPECT_EQ(viewerForm.Text2->text(), QString::number(bar->value()));
    const int place = bar->value();
    QTest::qWait(300);
    EXPECT_EQ(bar->value(), place); // the bar stands still
    EXPECT_EQ(messages.texts.size(), 1);
}

// A table name is data: the heading shows it as it is, never as markup (an image from a file, a
// link).
TEST_F(ViewerWindow, TheHeadingShowsTableNamesAsTheyAre)
{
    const std::string names[] = {"<a href=\"x\">y</a>", "<img src=\"/dev/zero\">", "<b>bold</b>&amp;"};
    generator::DatabaseDescription description;
    for (const std::string& name : names)
        description.tables.push_back({name, {{"Id", generator::ColumnKind::Long, 50, true}}, 2});
    generator::writeDatabase(description, drive.root() / "marked.mdb");
    path_ = drive.root() / "marked.mdb";
    form_ = std::make_unique<app::Form1>("C:\\marked.mdb", messages, dialog);
    form_->KOVA_TABLES();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const QString table = QString::fromStdString(name);
        click(table);
        ASSERT_NE(form_->form2(), nullptr);
        QLabel* heading = viewer().Label1;
        ASSERT_EQ(heading->textFormat(), Qt::PlainText); // before anything draws the heading
        EXPECT_EQ(heading->text(), "Field Names       Record# 1 of Table:" + table);
        // Drawn as text: as wide as the whole name, markup included.
        EXPECT_GE(heading->sizeHint().width(), heading->fontMetrics().horizontalAdvance(heading->text()));
        EXPECT_FALSE(heading->grab().isNull());
        EXPECT_EQ(viewer().windowTitle(), "Form2");
        for (QLabel* label : viewer().findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        click(table); // closes the viewer again
    }
}

} // namespace
} // namespace kova::viewer
