#pragma once
// "Export table…": the context menu of the table list (right click, or the menu key) and the
// export it starts. A Save dialog asks for the file; its name's suffix decides the kind (.csv:
// CSV, .jsonl or .json: JSON Lines), and the dialog's filter only where the name has neither. The
// export then runs on a thread of its own, with a database handle of its own, while a progress
// dialog naming the table and the file, with a Cancel button, shows for tables that take more
// than a moment. The file appears under its name only when complete; a failure or a cancel leaves
// none, and a written file is told in a note that does not hold up the window. One export runs at
// a time. While the table list shows the tables of a salvage ("Salvage records…"), a table's
// records are those a salvage read of that file finds, and the note says what was lost.

#include "app/background_work.h"
#include "export/output.h"
#include "platform/gui/save_dialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QMessageBox;
class QProgressDialog;

namespace kova::gui {
class MessageBox;
}

namespace kova::app {

class ExportAction : public QObject {
    Q_OBJECT
public:
    // Adds the menu to `tableList`; `database` gives the native path of the database that the
    // list shows (empty when there is none), `salvaged` the native path of the file whose salvage
    // it shows instead (empty when it shows no salvage).
    ExportAction(QListWidget* tableList, gui::MessageBox& messages, std::function<std::filesystem::path()> database,
                 std::function<std::filesystem::path()> salvaged);
    // Cancels a running export and waits for its thread.
    ~ExportAction() override;

    // The Save dialog; tests put a recorder in its place.
    gui::SaveDialog* saveDialog;

    // The context menu while it is open, else null.
    QMenu* menu() const;
    // The progress dialog while an export runs, else null.
    QProgressDialog* progress() const;
    // The note of the last export written, while it is open, else null.
    QMessageBox* note() const;

    // Asks for the file and starts exporting table `table`.
    void exportTable(const QString& table);

signals:
    // An export has ended: written, failed or cancelled.
    void finished();
    // The context menu is about to open on table `table` (empty when it opens on no entry), with
    // "Export table…" in it: the table list's other entries go in now.
    void menuOpening(QMenu* menu, const QString& table);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Job;
    void showMenu(QListWidgetItem* item, const QPoint& where);
    void jobEnded();
    void showNote(const QString& text);

    QListWidget* tableList_;
    gui::MessageBox& messages_;
    std::function<std::filesystem::path()> database_;
    std::function<std::filesystem::path()> salvaged_;
    gui::QtSaveDialog qtSaveDialog_;
    QPointer<QMenu> menu_;
    QPointer<QMessageBox> note_;
    std::unique_ptr<Job> job_;
    BackgroundWork work_; // after job_: goes first, and waits for the thread that uses the job
};

} // namespace kova::app
