#pragma once
// Stand-ins for the dialogs a person would have to answer.

#include "platform/gui/message_box.h"
#include "platform/gui/open_dialog.h"
#include "platform/gui/password_dialog.h"
#include "platform/gui/save_dialog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QListWidget;

namespace kova::test {

// Records every message instead of showing it; `onShow` runs while the message would be open.
class MessageRecorder : public gui::MessageBox {
public:
    void show(QWidget* parent, const QString& text) override;
    void showWithDetails(QWidget* parent, const QString& text, const QString& details) override;
    QStringList texts;
    QStringList details; // of each message, empty for one without
    std::function<void(const QString&)> onShow;
};

// Answers the Open dialog with the queued names, one a call; an empty name is a cancel.
class OpenDialogRecorder : public gui::OpenDialog {
public:
    QString ask(QWidget* parent) override;
    QStringList answers;
    int asked = 0;
};

// Answers the Save dialog with the queued choices, one a call; an empty path is a cancel.
// `proposed` holds the path each call proposed, `offered` the filters of the last one.
class SaveDialogRecorder : public gui::SaveDialog {
public:
    gui::SaveChoice ask(QWidget* parent, const QString& proposedPath, const QStringList& filters) override;
    QList<gui::SaveChoice> answers;
    QStringList proposed;
    QStringList offered;
};

// Answers the password dialog with the queued passwords, one a call; with none left, cancels.
// `asked` holds the file name of each call.
class PasswordRecorder : public gui::PasswordPrompt {
public:
    std::optional<QString> ask(QWidget* parent, const QString& fileName) override;
    QStringList answers;
    QStringList asked;
};

QStringList items(const QListWidget* list);
// The first line of each message.
QStringList firstLines(const QStringList& texts);

} // namespace kova::test

// Test failures show Qt strings as text.
#include <ostream>
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
