#pragma once
// The 19 × 19 picture of a table (the piece of furniture) shown in the main window: a brown top
// outlined in black on three black legs, on white.

#include <QPixmap>

namespace kova::app {

QPixmap tablePicture();

} // namespace kova::app
