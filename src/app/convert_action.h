#pragma once
// "Export database to SQLite…": an entry of the table list's context menu (opened by
// ExportAction) that converts the whole open database into a new SQLite file, as kova-convert
// does. A Save dialog asks for the file; an existing one is refused, never replaced. The
// conversion runs on a thread of its own, with a database handle of its own (a protected
// database opens with the password given for it in this run), while a progress dialog shows the
// phase, the table and the share done, with a Cancel button. The file takes its name only once
// every table read back the same as it was written; a failure, a difference or Cancel leaves no
// file. A message gives the result of the verification, with the report behind its details
// button. One conversion runs at a time.

#include "app/background_work.h"
#include "platform/gui/save_dialog.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QListWidget;
class QMenu;
class QProgressDialog;

namespace kova::dao {
class Database;
}

namespace kova::gui {
class MessageBox;
}

namespace kova::app {

class ExportAction;

class ConvertAction : public QObject {
    Q_OBJECT
public:
    // Adds the entry to every menu that `menus` opens on `tableList`; `database` gives the
    // database that the list shows (null when there is none).
    ConvertAction(ExportAction& menus, QListWidget* tableList, gui::MessageBox& messages,
                  std::function<std::shared_ptr<dao::Database>()> database);
    // Cancels a running conversion and waits for its thread.
    ~ConvertAction() override;

    // The Save dialog; tests put a recorder in its place.
    gui::SaveDialog* saveDialog;

    // The progress dialog while a conversion runs, else null.
    QProgressDialog* progress() const;
    // The conversion's thread and its dialog.
    const BackgroundWork& work() const { return work_; }

    // Asks for the file and starts converting the database.
    void convertDatabase();

signals:
    // A conversion has ended: made and verified, failed, differing or cancelled.
    void finished();

private:
    struct Job;
    void addEntry(QMenu* menu, const QString& table);
    void jobEnded();

    QListWidget* tableList_;
    gui::MessageBox& messages_;
    std::function<std::shared_ptr<dao::Database>()> database_;
    gui::QtSaveDialog qtSaveDialog_{false};
    std::unique_ptr<Job> job_;
    BackgroundWork work_; // after job_: goes first, and waits for the thread that uses the job
};

} // namespace kova::app
