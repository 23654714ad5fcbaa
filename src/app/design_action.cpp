/*
 * Adds a design entry to each context menu that ExportAction announces, and on a click reads the
 * table's design and the relationships, then opens a window on them. The database is asked for
 * twice, when the menu opens and again on the click, so neither step relies on an earlier answer.
 * Reading finishes before any dialog exists, so a failed read leaves only a message.
 */
#include "app/design_action.h"

#include "app/export_action.h"
#include "app/table_design_dialog.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/gui/message_box.h"
#include "platform/gui/mouse_pointer.h"

#include <QListWidget>
#include <QMenu>

#include <optional>

namespace kova::app {

DesignAction::DesignAction(ExportAction& menus, QListWidget* tableList, gui::MessageBox& messages,
                           std::function<std::shared_ptr<dao::Database>()> database)
    : QObject(tableList), tableList_(tableList), messages_(messages), database_(std::move(database))
{
    connect(&menus, &ExportAction::menuOpening, this, &DesignAction::addEntry);
}

void DesignAction::addEntry(QMenu* menu, const QString& table)
{
    QAction* action = menu->addAction(QStringLiteral("Table &design…"));
    action->setEnabled(database_() != nullptr && !table.isEmpty());
    // The name is captured by value because the click comes after this function has returned.
    connect(action, &QAction::triggered, this, [this, table] { showDesign(table); });
}

TableDesignDialog* DesignAction::showDesign(const QString& table)
{
    const std::shared_ptr<dao::Database> database = database_();
    if (!database)
        return nullptr;
    QWidget* window = tableList_->window();
    std::optional<dao::TableDesign> design;
    dao::Relations relations;
    try {
        // Lives only inside the try block, so it is gone before the handler shows its message.
        gui::Hourglass hourglass;
        design = database->tableDef(table.toStdString()).design();
        relations = database->relations();
    } catch (const dao::DaoError& e) {
        messages_.show(window, QStringLiteral("The table's design cannot be read: %1").arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
    // The dialog holds its own copy of the design: it stays as it is when the list moves on to
    // another database.
    auto* dialog = new TableDesignDialog(table, *design, relations, window);
    // Closing deletes the dialog, so a caller must not keep the returned pointer beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace kova::app
