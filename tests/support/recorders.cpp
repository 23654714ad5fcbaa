#include "support/recorders.h"

#include <QListWidget>

namespace kova::test {

void MessageRecorder::show(QWidget*, const QString& text)
{
    texts << text;
    if (onShow)
        onShow(text);
}

QString OpenDialogRecorder::ask(QWidget*)
{
    ++asked;
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

std::optional<QString> PasswordRecorder::ask(QWidget*, const QString& fileName)
{
    asked << fileName;
    if (answers.isEmpty())
        return std::nullopt;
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
