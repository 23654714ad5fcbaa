#include "platform/gui/open_dialog.h"

#include <QFileDialog>

namespace kova::gui {

QString QtOpenDialog::ask(QWidget* parent)
{
    // The dialog's defaults: no title, no filter, no initial folder.
    return QFileDialog::getOpenFileName(parent);
}

void CommonDialog::showOpen(QWidget* parent)
{
    const QString picked = dialog_->ask(parent);
    if (!picked.isEmpty())
        fileName_ = picked;
}

} // namespace kova::gui
