#pragma once
// Every message of the program: modal, titled "Kova", one OK button, no icon, and its text shown
// as plain text (a message can quote a path or a table name, which must never be read as
// markup). Windows show their messages through this seam so that tests can record them instead
// of clicking.

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace kova::gui {

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Shows `text` and returns once the user has closed the box.
    virtual void show(QWidget* parent, const QString& text) = 0;
    // The same with `details` (a long list, plain text as well) behind the box's details button.
    virtual void showWithDetails(QWidget* parent, const QString& text, const QString& details) = 0;
};

class QtMessageBox : public MessageBox {
public:
    void show(QWidget* parent, const QString& text) override;
    void showWithDetails(QWidget* parent, const QString& text, const QString& details) override;
};

// The box that QtMessageBox shows, ready to run.
std::unique_ptr<QMessageBox> newMessageBox(QWidget* parent, const QString& text);

} // namespace kova::gui
