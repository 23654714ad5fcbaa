/*
 * Plays the user's part in tests: messages are stored instead of shown, and dialogs take their
 * answers from the front of queues a test fills beforehand. An empty queue acts as a cancel, so no
 * test waits for a person.
 */
#include "support/recorders.h"

#include <QListWidget>

namespace kova::test {

void MessageRecorder::show(QWidget* parent, const QString& text)
{
    showWithDetails(parent, text, QString());
}

void MessageRecorder::showWithDetails(QWidget*, const QString& text, const QString& detailsText)
{
    // Both lists grow together, so an index means the same message in each, and onShow already
    // finds the new message recorded.
    texts << text;
    details << detailsText;
    if (onShow)
        onShow(text);
}

QString OpenDialogRecorder::ask(QWidget*)
{
    ++asked;
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

gui::SaveChoice SaveDialogRecorder::ask(QWidget*, const QString& proposedPath, const QStringList& filters)
{
    proposed << proposedPath;
    offered = filters;
    return answers.isEmpty() ? gui::SaveChoice{} : answers.takeFirst();
}

std::optional<QString> PasswordRecorder::ask(QWidget*, const QString& fileName)
{
    asked << fileName;
    if (answers.isEmpty())
        return std::nullopt;
    // A queued empty password is still an answer, distinct from the nullopt of a cancel.
    return answers.takeFirst();
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList firstLines(const QStringList& texts)
{
    QStringList out;
    for (const QString& text : texts)
        out << text.section(QLatin1Char('\n'), 0, 0);
    return out;
}

} // namespace kova::test
