/*
 * Converts twips to the nearest pixel, halves away from zero, with separate horizontal and
 * vertical resolutions: 100 twips at 96 dpi are 6.67, so 7 pixels.
 */
#include "platform/gui/twips.h"

#include <QWidget>

#include <cmath>

namespace kova::gui {

int twipsToPixels(int twips, int dpi)
{
    return static_cast<int>(std::lround(twips * static_cast<double>(dpi) / 1440.0));
}

void placeInTwips(QWidget* widget, int left, int top, int width, int height)
{
    const int dx = widget->logicalDpiX(), dy = widget->logicalDpiY();
    widget->setGeometry(twipsToPixels(left, dx), twipsToPixels(top, dy), twipsToPixels(width, dx),
                        twipsToPixels(height, dy));
}

} // namespace kova::gui
