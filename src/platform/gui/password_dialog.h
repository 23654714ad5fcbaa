#pragma once
// The dialog that asks for the password of a protected database: the file's name in its prompt
// (plain text), a box that hides what is typed, OK and Cancel. Windows ask through this seam so
// that tests can answer instead of typing.

#include <QString>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace kova::gui {

class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // The password typed for the file named `fileName`; nothing when the person cancels.
    virtual std::optional<QString> ask(QWidget* parent, const QString& fileName) = 0;
};

class QtPasswordPrompt : public PasswordPrompt {
public:
    std::optional<QString> ask(QWidget* parent, const QString& fileName) override;
};

// The dialog that QtPasswordPrompt shows, ready to run; its password box is named "password".
std::unique_ptr<QDialog> newPasswordDialog(QWidget* parent, const QString& fileName);

} // namespace kova::gui
