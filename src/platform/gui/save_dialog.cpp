#include "platform/gui/save_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace kova::gui {
namespace {

// The suffix that a filter such as "CSV (*.csv)" proposes: "csv".
QString suffixOf(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
    return pattern.match(filter).captured(1);
}

} // namespace

SaveChoice QtSaveDialog::ask(QWidget* parent, const QString& proposedPath, const QStringList& filters)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite_);
    // A name typed without a suffix gets the chosen filter's, before the question whether to
    // replace an existing file, so that the question is about the file that will be written.
    dialog.setDefaultSuffix(suffixOf(filters.value(0)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.selectFile(proposedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), std::max<int>(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())))};
}

} // namespace kova::gui
