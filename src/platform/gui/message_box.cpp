#include "platform/gui/message_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace kova::gui {

std::unique_ptr<QMessageBox> newMessageBox(QWidget* parent, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Kova"), QString(),
                                             QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    // A button of our own rather than the standard OK button, which styles may decorate (a check
    // mark on OK): a button made from a text alone carries no icon.
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void QtMessageBox::show(QWidget* parent, const QString& text)
{
    newMessageBox(parent, text)->exec();
}

void QtMessageBox::showWithDetails(QWidget* parent, const QString& text, const QString& details)
{
    const std::unique_ptr<QMessageBox> box = newMessageBox(parent, text);
    box->setDetailedText(details); // shown as plain text
    box->exec();
}

} // namespace kova::gui
