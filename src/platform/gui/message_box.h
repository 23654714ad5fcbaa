#pragma once
// Every message of the program: modal, titled "Kova", one OK button, no icon. Windows show
// their messages through this seam so that tests can record them instead of clicking.

#include <QString>

class QWidget;

namespace kova::gui {

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Shows `text` and returns once the user has closed the box.
    virtual void show(QWidget* parent, const QString& text) = 0;
};

class QtMessageBox : public MessageBox {
public:
    void show(QWidget* parent, const QString& text) override;
};

} // namespace kova::gui
