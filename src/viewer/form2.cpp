/*
 * Builds the secondary window control by control and turns what the user does there into signals;
 * no record is read here. The Next button and the scroll bar both end in recordRequested, while a
 * click or a key on the found list ends in foundPathTaken. Lowering the scroll bar's maximum can
 * move the bar too, so setScrollMaximum and scrolled share settingMaximum_ to keep such a move
 * from asking for a record.
 */
#include "viewer/form2.h"

#include "platform/gui/caption_button.h"
#include "platform/gui/controls.h"
#include "platform/gui/message_box.h"
#include "viewer/change_scroll_bar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

namespace kova::viewer {
// The number is read by the rules of the C locale, whatever the system's own, with blanks around
// it ignored. Infinities and NaN can pass the conversion, so the finite test turns them away.
bool readRecordNumber(const QString& text, double& number)
{
    bool ok = false;
    number = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(number);
}

Form2::Form2(gui::MessageBox& messages) : messages_(messages)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose); // closing it through its frame unloads it
    gui::placeInTwips(this, 990, 6570, 13395, 4845);

    // Kept under its own type as well, because HScroll1 is a plain QScrollBar pointer and the
    // signal connected below belongs to ChangeScrollBar.
    auto* scrollBar = gui::newControl<ChangeScrollBar>(this, "HScroll1", 7800, 120, 2175, 255);
    HScroll1 = scrollBar;
    HScroll1->setRange(0, 32767);
    HScroll1->setValue(0);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(1);
    HScroll1->setFocusPolicy(Qt::StrongFocus);
    Command2 = gui::newControl<gui::CaptionButton>(this, "Command2", 5040, 4560, 3495, 255);
    Command2->setText(QStringLiteral("View List of MS Access DataBases"));
    Command2->setVisible(false);
    List1 = gui::newControl<gui::ListBox>(this, "List1", 120, 360, 13215, 4155);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setVisible(false);
    Text3 = gui::newControl<QLineEdit>(this, "Text3", 12360, 0, 975, 375);
    Text3->setText(QStringLiteral("Text3"));
    Command1 = gui::newControl<gui::CaptionButton>(this, "Command1", 10080, 0, 615, 375);
    Command1->setText(QStringLiteral("Next"));
    Text2 = gui::newControl<QLineEdit>(this, "Text2", 11160, 0, 855, 375);
    Text2->setText(QStringLiteral("Text2"));
    Text1 = gui::newControl<QPlainTextEdit>(this, "Text1", 120, 360, 13215, 4095);
    Text1->setPlainText(QStringLiteral("Text1"));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setTabChangesFocus(true); // Tab walks the window's controls; the box stays editable
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(8.25);
    font.setStyleHint(QFont::Monospace);
    Text1->setFont(font);
    Text1->stackUnder(List1); // the found list covers the field text box when it is shown
    Label3 = gui::newLabel(this, "Label3", "Rec", 10800, 120, 375, 255);
    Label2 = gui::newLabel(this, "Label2", "of", 12120, 120, 255, 255);
    Label1 = gui::newLabel(this, "Label1", "Label1", 120, 120, 7575, 255);

    // Each call puts its second control right after its first, so the calls form one chain and
    // need all these controls to exist.
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command1);
    setTabOrder(Command1, Text3);
    setTabOrder(Text3, List1);
    setTabOrder(List1, Command2);
    setTabOrder(Command2, HScroll1);
    Text1->setFocus();

    // Connected after the controls have their first values, so that setting those asks for no
    // record.
    connect(Command1, &QPushButton::clicked, this, &Form2::next);
    connect(scrollBar, &ChangeScrollBar::changed, this, &Form2::scrolled);
    connect(Command2, &QPushButton::clicked, this, &Form2::listingRequested);
    connect(List1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit foundPathTaken(item->text()); });
    // Key presses go to the list that has the focus, not to this window, so a filter has to catch
    // them.
    List1->installEventFilter(this);
}

// As in the table list, the arrow keys only move the found list's selection; Enter or the space
// bar takes the path, as a click does.
bool Form2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && List1->currentItem()) {
            emit foundPathTaken(List1->currentItem()->text());
            // The key is used up here, so the list does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString Form2::fieldText() const
{
    // The text box keeps lines, not their separators.
    return Text1->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// With the bar at 50, a new maximum of 20 moves it to 20; without the flag, scrolled would take
// that for the user's move and ask for record 21.
void Form2::setScrollMaximum(int maximum)
{
    settingMaximum_ = true;
    HScroll1->setMaximum(maximum);
    settingMaximum_ = false;
}

// With 4 in the box, record 5 is asked for. The box itself is not advanced here; text that is no
// number brings a message and no request.
void Form2::next()
{
    double number;
    if (!readRecordNumber(Text2->text(), number)) {
        messages_.show(this, QStringLiteral("The record number \"%1\" is not a number.").arg(Text2->text()));
        return;
    }
    emit recordRequested(number + 1);
}

// The bar counts from 0 and records from 1: a move to 7 writes 7 in the box and asks for record 8,
// just as Next would from 7.
void Form2::scrolled(int value)
{
    if (settingMaximum_)
        return; // the bar was moved to its new end by a smaller maximum, not by the user
    Text2->setText(QString::number(value));
    emit recordRequested(value + 1.0);
}

} // namespace kova::viewer
