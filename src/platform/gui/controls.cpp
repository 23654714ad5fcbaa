/*
 * Paints focus frames that styles would leave out and builds plain-text labels. Both paint
 * handlers let the Qt base class draw first and then put the frame on top, while the item option
 * hook covers a list's current row.
 */
#include "platform/gui/controls.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>

namespace kova::gui {

// Styles draw the current entry's focus frame only after a move by the keyboard.
void ListBox::initViewItemOption(QStyleOptionViewItem* option) const
{
    // The base call fills in the option's state, so the flag has to be added after it.
    QListWidget::initViewItemOption(option);
    if (hasFocus())
        option->state |= QStyle::State_KeyboardFocusChange;
}

void paintFocusWithoutRows(QAbstractItemView& view)
{
    // In a ListBox a valid current entry gets its frame through initViewItemOption instead.
    if (!view.hasFocus() || view.currentIndex().isValid())
        return;
    QStyleOptionFocusRect focus;
    focus.initFrom(&view);
    focus.state |= QStyle::State_KeyboardFocusChange;
    // The font's height plus 2 pixels stands in for a row's height, as an empty view has no row to
    // measure.
    focus.rect = QRect(0, 0, view.viewport()->width(), view.fontMetrics().height() + 2);
    focus.backgroundColor = view.palette().color(QPalette::Base);
    // Item views paint on their viewport, so the painter opens there and not on the view.
    QPainter painter(view.viewport());
    view.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, &view);
}

void ListBox::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    paintFocusWithoutRows(*this);
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.rect = contentsRect();
    focus.backgroundColor = palette().color(QPalette::Window);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

QLabel* newLabel(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height)
{
    auto* label = newControl<QLabel>(parent, name, left, top, width, height);
    label->setTextFormat(Qt::PlainText); // labels can show names and text from files: never markup
    label->setText(QString::fromLatin1(text));
    return label;
}

} // namespace kova::gui
