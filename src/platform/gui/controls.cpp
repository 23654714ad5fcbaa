#include "platform/gui/controls.h"

#include <QLabel>

namespace kova::gui {

QLabel* newLabel(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height)
{
    auto* label = newControl<QLabel>(parent, name, left, top, width, height);
    label->setTextFormat(Qt::PlainText); // labels can show names and text from files: never markup
    label->setText(QString::fromLatin1(text));
    return label;
}

} // namespace kova::gui
