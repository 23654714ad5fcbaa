#pragma once
// "Browse table…": an entry of the table list's context menu (opened by ExportAction) that shows
// the chosen table's records in a grid window of its own (grid/grid_window.h), on a database
// handle of its own. Several may be open at once; each goes with the main window. A table whose
// records cannot be opened is a message.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QListWidget;
class QMenu;

namespace kova::dao {
class Database;
}

namespace kova::gui {
class MessageBox;
}

namespace kova::grid {
class GridWindow;
}

namespace kova::app {

class ExportAction;

class BrowseAction : public QObject {
    Q_OBJECT
public:
    // Adds the entry to every menu that `menus` opens on `tableList`; `database` gives the
    // database that the list shows (null when there is none).
    BrowseAction(ExportAction& menus, QListWidget* tableList, gui::MessageBox& messages,
                 std::function<std::shared_ptr<dao::Database>()> database);

    // Opens a grid on table `table`; gives the window, which deletes itself when closed, or null
    // when there is no database or the table's records cannot be opened.
    grid::GridWindow* browse(const QString& table);

private:
    void addEntry(QMenu* menu, const QString& table);

    QListWidget* tableList_;
    gui::MessageBox& messages_;
    std::function<std::shared_ptr<dao::Database>()> database_;
};

} // namespace kova::app
