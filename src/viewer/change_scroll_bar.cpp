#include "viewer/change_scroll_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>
#include <QStylePainter>

namespace kova::viewer {

ChangeScrollBar::ChangeScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    connect(this, &QAbstractSlider::valueChanged, this, &ChangeScrollBar::valueMoved);
}

// A press on an arrow or in the trough repeats its step until the release; a press on the box
// drags it until the release.
bool ChangeScrollBar::pressGoesOn() const
{
    return isSliderDown() || repeatAction() != SliderNoAction;
}

void ChangeScrollBar::mousePressEvent(QMouseEvent* event)
{
    if (!pressed_)
        valueAtPress_ = value();
    pressed_ = true; // the steps that the press takes at once wait for its end, too
    QScrollBar::mousePressEvent(event);
    if (!pressGoesOn()) { // a press that the bar does not act on, or one that ended at once
        pressed_ = false;
        if (value() != valueAtPress_)
            emit changed(value());
    }
}

void ChangeScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    QScrollBar::mouseReleaseEvent(event);
    if (pressed_ && !pressGoesOn()) {
        pressed_ = false;
        if (value() != valueAtPress_)
            emit changed(value());
    }
}

// A hidden bar drops its press (and its repeat) without a release; the next press starts afresh.
void ChangeScrollBar::hideEvent(QHideEvent* event)
{
    QScrollBar::hideEvent(event);
    pressed_ = false;
}

// A scroll bar inverts its controls so that the wheel scrolls as in any view; for the arrow keys
// of a horizontal bar that would make Right step back.
void ChangeScrollBar::keyPressEvent(QKeyEvent* event)
{
    if (orientation() != Qt::Horizontal || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) {
        QScrollBar::keyPressEvent(event);
        return;
    }
    const bool forward = (event->key() == Qt::Key_Right) != isRightToLeft();
    triggerAction(forward ? SliderSingleStepAdd : SliderSingleStepSub);
    event->accept();
}

void ChangeScrollBar::valueMoved(int value)
{
    if (!pressed_)
        emit changed(value);
}

void ChangeScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QStyleOptionSlider slider;
    initStyleOption(&slider);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.state |= QStyle::State_KeyboardFocusChange; // shown however the focus came
    focus.rect = style()->subControlRect(QStyle::CC_ScrollBar, &slider, QStyle::SC_ScrollBarSlider, this);
    focus.backgroundColor = palette().color(QPalette::Window);
    QStylePainter painter(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

} // namespace kova::viewer
