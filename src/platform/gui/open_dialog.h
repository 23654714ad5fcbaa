#pragma once
// The Open dialog and the file name it keeps. ShowOpen lets the user pick a file; FileName is
// then the picked path, and after a cancel still the name picked the last time (empty when
// nothing was ever picked).

#include <QString>

#include <functional>

class QWidget;

namespace kova::gui {

class OpenDialog {
public:
    virtual ~OpenDialog() = default;
    // Asks the user for a file; an empty result means the dialog was cancelled.
    virtual QString ask(QWidget* parent) = 0;
};

class QtOpenDialog : public OpenDialog {
public:
    QString ask(QWidget* parent) override;
};

// The dialog control: ShowOpen and FileName over an OpenDialog.
class CommonDialog {
public:
    explicit CommonDialog(OpenDialog& dialog) : dialog_(&dialog) {}

    void showOpen(QWidget* parent);
    const QString& fileName() const { return fileName_; }

private:
    OpenDialog* dialog_;
    QString fileName_;
};

} // namespace kova::gui
