#include "app/export_action.h"

#include "export/table_export.h"
#include "platform/dao/database.h"
#include "platform/dao/salvage_account.h"
#include "platform/dao/salvage_database.h"
#include "platform/gui/message_box.h"
#include "tables/table_list_entry.h"

#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>

namespace kova::app {
namespace {

const QStringList kFilters = {QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON Lines (*.jsonl)")};
const char* const kSuffixes[] = {".csv", ".jsonl"};

// The kind of file that `path` names by its suffix, else the kind of the dialog's `filter`, so
// that a file's content never contradicts its name.
exporting::Format formatFor(const QString& path, int filter)
{
    const QString name = path.section(QLatin1Char('/'), -1).toLower();
    if (name.endsWith(QLatin1String(".csv")))
        return exporting::Format::Csv;
    if (name.endsWith(QLatin1String(".jsonl")) || name.endsWith(QLatin1String(".json")))
        return exporting::Format::JsonLines;
    return filter == 1 ? exporting::Format::JsonLines : exporting::Format::Csv;
}

// A file name for the table: its name with the characters that a file name cannot hold, or that
// would make it a path, replaced by "_".
QString fileNameFor(const QString& table)
{
    QString name;
    for (const QChar c : table)
        name += c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ? QLatin1Char('_') : c;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("table");
    return name;
}

} // namespace

// What the export thread and the window share. The thread writes the file and sets `error`; the
// window reads them once the thread has finished, and commits or drops the file.
struct ExportAction::Job {
    std::filesystem::path database;
    bool salvage = false; // the records that a salvage read of the file finds
    std::string table;
    exporting::Format format;
    QString path; // as the Save dialog gave it
    std::unique_ptr<exporting::TargetFile> file;
    std::atomic<std::int64_t> written{0};
    std::atomic<std::int64_t> total{0};
    std::string error; // set by the thread when the export fails
    std::string lost;  // what a salvage read lost, in words; empty when nothing

    void run(const std::atomic<bool>& cancelled)
    {
        const exporting::Progress progress = [this, &cancelled](std::int64_t done, std::int64_t all) {
            written = done;
            total = all;
            return !cancelled;
        };
        try {
            if (salvage) {
                dao::SalvageDatabase own(database);
                exporting::prepareTarget(own.design(), table, *file);
                if (const auto account = exporting::writeSalvagedTable(own, table, format, file->output(), progress))
                    lost = dao::accountText(*account);
                return;
            }
            dao::Database own(database);
            exporting::prepareTarget(own, table, *file);
            exporting::writeTable(own, table, format, file->output(), progress);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
};

ExportAction::ExportAction(QListWidget* tableList, gui::MessageBox& messages, std::function<std::filesystem::path()> database,
                           std::function<std::filesystem::path()> salvaged)
    : QObject(tableList), saveDialog(&qtSaveDialog_), tableList_(tableList), messages_(messages),
      database_(std::move(database)), salvaged_(std::move(salvaged))
{
    tableList_->installEventFilter(this);
    tableList_->viewport()->installEventFilter(this);
    connect(&work_, &BackgroundWork::ended, this, &ExportAction::jobEnded);
}

ExportAction::~ExportAction() = default;

QMenu* ExportAction::menu() const
{
    return menu_;
}

QProgressDialog* ExportAction::progress() const
{
    return work_.progress();
}

QMessageBox* ExportAction::note() const
{
    return note_;
}

// A right click on an entry, or the menu key on the current one, opens the menu; the left click
// keeps its own meaning.
bool ExportAction::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && (watched == tableList_ || watched == tableList_->viewport())) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QListWidgetItem* item = menuEvent->reason() == QContextMenuEvent::Mouse && watched == tableList_->viewport()
                                    ? tableList_->itemAt(menuEvent->pos())
                                    : tableList_->currentItem();
        // An empty list (as after a database that did not open) has the menu all the same, for
        // the entries that need no table; beside the entries of a list, nothing opens.
        if (!item && tableList_->count() > 0)
            return true;
        const QPoint where = menuEvent->reason() == QContextMenuEvent::Mouse ? menuEvent->globalPos()
                             : item ? tableList_->viewport()->mapToGlobal(tableList_->visualItemRect(item).center())
                                    : tableList_->viewport()->mapToGlobal(tableList_->viewport()->rect().center());
        showMenu(item, where);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ExportAction::showMenu(QListWidgetItem* item, const QPoint& where)
{
    if (menu_)
        menu_->close();
    menu_ = new QMenu(tableList_);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    const QString table = item ? QString::fromStdString(tables::tableNameFromEntry(item->text().toStdString())) : QString();
    QAction* action = menu_->addAction(QStringLiteral("&Export table…"));
    action->setEnabled(!job_ && !(salvaged_().empty() && database_().empty()) && !table.isEmpty());
    connect(action, &QAction::triggered, this, [this, table] { exportTable(table); });
    emit menuOpening(menu_, table);
    menu_->popup(where);
}

void ExportAction::exportTable(const QString& table)
{
    const std::filesystem::path salvaged = salvaged_();
    const std::filesystem::path database = salvaged.empty() ? database_() : salvaged;
    if (job_ || database.empty())
        return;
    QWidget* window = tableList_->window();
    const QString proposed = QString::fromStdString(database.parent_path().string()) + QLatin1Char('/') + fileNameFor(table)
                             + QLatin1String(kSuffixes[0]);
    const gui::SaveChoice choice = saveDialog->ask(window, proposed, kFilters);
    if (choice.path.isEmpty())
        return;

    auto job = std::make_unique<Job>();
    job->database = database;
    job->salvage = !salvaged.empty();
    job->table = table.toStdString();
    job->format = formatFor(choice.path, choice.filter);
    job->path = choice.path;
    try {
        job->file = std::make_unique<exporting::TargetFile>(choice.path.toStdString(), database);
    } catch (const std::exception& e) {
        messages_.show(window, QStringLiteral("The table cannot be exported: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    job_ = std::move(job);

    Job* running = job_.get();
    work_.start(
        window, QStringLiteral("Exporting %1 to %2").arg(table, choice.path), [running](const std::atomic<bool>& cancelled) { running->run(cancelled); },
        [running](QProgressDialog& progress) {
            const std::int64_t total = running->total;
            if (total > 0)
                progress.setValue(static_cast<int>(running->written * 1000 / total));
            else if (running->salvage)
                progress.setMaximum(0); // a salvage knows no total: the bar shows it is busy
        });
}

// On the window's thread once the export thread is done: a complete file moves into place,
// anything else is removed.
void ExportAction::jobEnded()
{
    std::unique_ptr<Job> job = std::move(job_);
    QString failure;
    if (!work_.cancelled() && job->error.empty()) {
        try {
            job->file->commit();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    } else if (!work_.cancelled()) {
        failure = QString::fromStdString(job->error);
    }
    job->file.reset();
    if (!failure.isEmpty())
        messages_.show(tableList_->window(), QStringLiteral("The table cannot be exported: %1").arg(failure));
    else if (!work_.cancelled())
        showNote(QStringLiteral("%1 %2 written to %3")
                     .arg(QString::number(job->written), job->written == 1 ? QStringLiteral("record") : QStringLiteral("records"), job->path)
                 + (job->lost.empty() ? QString()
                                     : QStringLiteral("\nTable \"%1\": %2")
                                           .arg(QString::fromStdString(job->table), QString::fromStdString(job->lost))));
    emit finished();
}

// A box that stays beside the window without holding it up; the next note takes its place.
void ExportAction::showNote(const QString& text)
{
    if (note_)
        note_->close();
    note_ = gui::newMessageBox(tableList_->window(), text).release();
    note_->setWindowModality(Qt::NonModal);
    note_->setAttribute(Qt::WA_DeleteOnClose);
    note_->show();
}

} // namespace kova::app
