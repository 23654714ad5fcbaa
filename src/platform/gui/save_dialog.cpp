#include "platform/gui/save_dialog.h"

#include <QFileDialog>

namespace kova::gui {

SaveChoice QtSaveDialog::ask(QWidget* parent, const QString& proposedPath, const QStringList& filters)
{
    QString selected = filters.value(0);
    const QString path = QFileDialog::getSaveFileName(parent, QString(), proposedPath, filters.join(QStringLiteral(";;")), &selected,
                                                      confirmOverwrite_ ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    return {path, std::max<int>(0, static_cast<int>(filters.indexOf(selected)))};
}

} // namespace kova::gui
