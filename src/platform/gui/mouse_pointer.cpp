/*
 * Keeps the wait cursor on Qt's stack of override cursors, pushed when it is not already on top
 * and removed by emptying the whole stack.
 */
#include "platform/gui/mouse_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace kova::gui {

void showHourglass()
{
    if (!hourglassShown())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void showDefaultPointer()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool hourglassShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace kova::gui
