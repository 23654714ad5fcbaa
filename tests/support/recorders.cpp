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

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace kova::test
