#pragma once
// A button whose caption wraps onto more lines when it is wider than the button, as captions of
// the program's tall, narrow buttons ("Select MDB") do.

#include <QPushButton>

namespace kova::gui {

class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    explicit CaptionButton(QWidget* parent = nullptr) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kova::gui
