#pragma once
// The viewer's scroll bar. It reports a change of its position once per user action: a key or a
// wheel step at once, and a mouse press (a drag of the box, a click or a held press on an arrow or
// in the trough) once, when the button is let go, with the place reached. Nothing runs while the
// press lasts, so a message that a change shows can never take the release and leave the bar
// repeating its step behind the message. A position set by the program counts as a change too.
//
// The bar shows the keyboard focus with a focus frame around its box, and its Right arrow key steps
// forward, Left back.

#include <QScrollBar>

namespace kova::viewer {

class ChangeScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ChangeScrollBar(QWidget* parent = nullptr);

signals:
    void changed(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void valueMoved(int value);
    bool pressGoesOn() const;

    bool pressed_ = false;
    int valueAtPress_ = 0;
};

} // namespace kova::viewer
