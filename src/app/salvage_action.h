#pragma once
// "Salvage records…": an entry of the table list's context menu (opened by ExportAction), there
// also when the list is empty because the database did not open, that reads the database named in
// the path box as a damaged file allows (platform/jet/salvage.h) on a thread of its own, with the
// progress dialog and Cancel of BackgroundWork. The table list then shows the tables it found
// with the records read, each marked "~" before its count (tables/table_list_entry.h), and the
// record viewer shows their records from the salvage (viewer/salvaged_tables.h). A message gives
// the account: what was lost, table by table. One salvage runs at a time.

#include "app/background_work.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QListWidget;
class QMenu;
class QProgressDialog;

namespace kova::gui {
class MessageBox;
}

namespace kova::viewer {
class SalvagedTables;
}

namespace kova::app {

class ExportAction;

class SalvageAction : public QObject {
    Q_OBJECT
public:
    // Adds the entry to every menu that `menus` opens on `tableList`; `path` gives the database
    // as the path box names it.
    SalvageAction(ExportAction& menus, QListWidget* tableList, gui::MessageBox& messages, std::function<QString()> path);
    // Cancels a running salvage and waits for its thread.
    ~SalvageAction() override;

    // The progress dialog while a salvage runs, else null.
    QProgressDialog* progress() const;
    // The tables the table list shows from the last salvage, or null when it shows none.
    const std::shared_ptr<viewer::SalvagedTables>& tables() const { return tables_; }
    // The table list was listed anew: its entries are no salvage's any more.
    void forget() { tables_.reset(); }

    // Starts the salvage of the database in the path box.
    void salvage();

signals:
    // A salvage has ended: listed, failed or cancelled.
    void finished();

private:
    struct Job;
    void addEntry(QMenu* menu);
    void jobEnded();

    QListWidget* tableList_;
    gui::MessageBox& messages_;
    std::function<QString()> path_;
    std::shared_ptr<viewer::SalvagedTables> tables_;
    std::unique_ptr<Job> job_;
    BackgroundWork work_; // after job_: goes first, and waits for the thread that uses the job
};

} // namespace kova::app
