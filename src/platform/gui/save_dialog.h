#pragma once
// The Save dialog: a person picks the file to write and its kind among the dialog's filters.
// Windows ask through this seam so that tests can answer instead of clicking.

#include <QString>
#include <QStringList>

class QWidget;

namespace kova::gui {

struct SaveChoice {
    QString path;   // empty when the dialog was cancelled
    int filter = 0; // index of the chosen filter
};

class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // Proposes `proposedPath` (a folder and a file name) and the `filters`, "CSV (*.csv)" and the like.
    virtual SaveChoice ask(QWidget* parent, const QString& proposedPath, const QStringList& filters) = 0;
};

class QtSaveDialog : public SaveDialog {
public:
    // `confirmOverwrite`: choosing an existing file asks whether to replace it. Without, the
    // dialog takes it as it is, for a writer that makes new files only and refuses existing ones
    // itself, so that the dialog never offers a replacement that would not happen.
    explicit QtSaveDialog(bool confirmOverwrite = true) : confirmOverwrite_(confirmOverwrite) {}
    SaveChoice ask(QWidget* parent, const QString& proposedPath, const QStringList& filters) override;

private:
    bool confirmOverwrite_;
};

} // namespace kova::gui
