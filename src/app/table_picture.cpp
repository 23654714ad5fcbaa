#include "app/table_picture.h"

#include <QPainter>

namespace kova::app {

QPixmap tablePicture()
{
    QPixmap picture(19, 19);
    picture.fill(Qt::white);
    QPainter p(&picture);
    // The top, seen slightly from above: a brown slab with a black outline.
    p.setPen(Qt::black);
    p.setBrush(QColor(128, 64, 0));
    p.drawRect(1, 4, 16, 4);
    // Two front legs and one behind them in the middle.
    p.drawLine(3, 9, 3, 17);
    p.drawLine(15, 9, 15, 17);
    p.drawLine(9, 9, 9, 14);
    return picture;
}

} // namespace kova::app
