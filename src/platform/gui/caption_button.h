#pragma once
// The program's button. Its caption wraps onto more lines when it is wider than the button, as
// captions of the program's tall, narrow buttons ("Select MDB") do. Enter (Return or the keypad's
// Enter) clicks it as the space bar does, as buttons do outside dialogs on the original platform,
// and it shows the focus whenever it has it, not only after a move by the keyboard.

#include <QPushButton>

namespace kova::gui {

class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    explicit CaptionButton(QWidget* parent = nullptr) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

} // namespace kova::gui
