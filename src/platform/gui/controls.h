#pragma once
// Creating a window's controls: each named as the program knows it and placed in twips.

#include "platform/gui/twips.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QWidget>

namespace kova::gui {

template <typename T>
T* newControl(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    placeInTwips(control, left, top, width, height);
    return control;
}

// A list box that shows the focus whenever it has it, however it came: a focus frame around the
// current entry, or where the first entry goes when there is none (an empty list too).
// Draws a focus frame where the first row of `view` goes, when it has the focus and no current
// row: styles draw none in an empty view, so Tab into it would leave no sign of where it went.
// For a view's paintEvent, after the view's own painting.
void paintFocusWithoutRows(QAbstractItemView& view);

class ListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void paintEvent(QPaintEvent* event) override;
};

// A picture box: a picture that takes the focus from the Tab key or a click and shows it with a
// focus frame inside its border.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label of plain text: whatever it is given later shows as it is, never as markup.
QLabel* newLabel(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height);

} // namespace kova::gui
