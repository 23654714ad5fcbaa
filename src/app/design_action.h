#pragma once
// "Table design…": an entry of the table list's context menu (opened by ExportAction) that reads
// the chosen table's design and the database's relationships and shows them in a
// TableDesignDialog of their own, non-modal. A design that cannot be read at all is a message.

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

namespace kova::app {

class ExportAction;
class TableDesignDialog;

class DesignAction : public QObject {
    Q_OBJECT
public:
    // Adds the entry to every menu that `menus` opens on `tableList`; `database` gives the
    // database that the list shows (null when there is none).
    DesignAction(ExportAction& menus, QListWidget* tableList, gui::MessageBox& messages,
                 std::function<std::shared_ptr<dao::Database>()> database);

    // Reads the design of table `table` and shows it; gives the dialog, which deletes itself
    // when closed, or null when there is no database or the design cannot be read.
    TableDesignDialog* showDesign(const QString& table);

private:
    void addEntry(QMenu* menu, const QString& table);

    QListWidget* tableList_;
    gui::MessageBox& messages_;
    std::function<std::shared_ptr<dao::Database>()> database_;
};

} // namespace kova::app
