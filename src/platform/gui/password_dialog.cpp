#include "platform/gui/password_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kova::gui {

std::unique_ptr<QDialog> newPasswordDialog(QWidget* parent, const QString& fileName)
{
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(QStringLiteral("Kova"));
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog.get());
    // The file's name is on a label of its own without a buddy: a label with one reads "&" as the
    // mark of its shortcut letter, which would change a name such as "Sales & R&D.accdb".
    auto* prompt = new QLabel(QStringLiteral("The database \"%1\" is protected.").arg(fileName));
    prompt->setTextFormat(Qt::PlainText);
    prompt->setObjectName(QStringLiteral("prompt"));
    auto* boxLabel = new QLabel(QStringLiteral("&Password:"));
    auto* box = new QLineEdit;
    box->setObjectName(QStringLiteral("password"));
    box->setEchoMode(QLineEdit::Password);
    boxLabel->setBuddy(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(prompt);
    layout->addWidget(boxLabel);
    layout->addWidget(box);
    layout->addWidget(buttons);
    box->setFocus();
    return dialog;
}

std::optional<QString> QtPasswordPrompt::ask(QWidget* parent, const QString& fileName)
{
    const std::unique_ptr<QDialog> dialog = newPasswordDialog(parent, fileName);
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!accepted)
        return std::nullopt;
    return box->text();
}

} // namespace kova::gui
