/*
 * Adds an entry to each table menu that ExportAction announces and, when it is chosen, opens the
 * table's reader first and a window around it second, so that a failed open leaves no window
 * behind. The database is asked for through the callback both when the menu opens and when the
 * entry is chosen, since it may change or go in between.
 */
#include "app/browse_action.h"

#include "app/export_action.h"
#include "grid/grid_window.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/gui/message_box.h"
#include "platform/gui/mouse_pointer.h"

#include <QListWidget>
#include <QMenu>

namespace kova::app {

BrowseAction::BrowseAction(ExportAction& menus, QListWidget* tableList, gui::MessageBox& messages,
                           std::function<std::shared_ptr<dao::Database>()> database)
    : QObject(tableList), tableList_(tableList), messages_(messages), database_(std::move(database))
{
    connect(&menus, &ExportAction::menuOpening, this, &BrowseAction::addEntry);
}

void BrowseAction::addEntry(QMenu* menu, const QString& table)
{
    QAction* action = menu->addAction(QStringLiteral("&Browse table…"));
    action->setEnabled(database_() != nullptr && !table.isEmpty());
    connect(action, &QAction::triggered, this, [this, table] { browse(table); });
}

grid::GridWindow* BrowseAction::browse(const QString& table)
{
    // Held for the whole call, so that the database outlives the message's event loop too.
    const std::shared_ptr<dao::Database> database = database_();
    if (!database)
        return nullptr;
    QWidget* window = tableList_->window();
    const std::string name = table.toStdString();
    std::unique_ptr<grid::TableReader> reader;
    try {
        // Destroyed before the handler below runs, so the message never appears under it.
        gui::Hourglass hourglass;
        reader = std::make_unique<grid::TableReader>(database->path(), name);
    } catch (const dao::DaoError& e) {
        messages_.show(window, QStringLiteral("The table's records cannot be read: %1").arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
    // A window of its own that goes with the main window.
    auto* grid = new grid::GridWindow(database->path(), name, std::move(reader), window);
    grid->show();
    grid->raise();
    grid->activateWindow();
    return grid;
}

} // namespace kova::app
