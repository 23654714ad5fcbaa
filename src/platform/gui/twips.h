#pragma once
// Places and sizes of controls are given in twips (1/1440 inch); on screen they are pixels at
// the widget's logical resolution, 15 twips a pixel at 96 dpi.

#include <QRect>

class QWidget;

namespace kova::gui {

int twipsToPixels(int twips, int dpi);
// Places `widget` (a child: in its parent; a window: its client area on the screen).
void placeInTwips(QWidget* widget, int left, int top, int width, int height);

} // namespace kova::gui
