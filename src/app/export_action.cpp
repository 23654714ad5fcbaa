#include "app/export_action.h"

#include "export/table_export.h"
#include "platform/dao/database.h"
#include "platform/gui/message_box.h"
#include "tables/table_list_entry.h"

#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>

namespace kova::app {
namespace {

const QStringList kFilters = {QStringLiteral("CSV (*.csv)"), QStringLiteral("JSON Lines (*.jsonl)")};
const char* const kSuffixes[] = {".csv", ".jsonl"};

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
    std::string table;
    exporting::Format format;
    std::unique_ptr<exporting::TargetFile> file;
    std::atomic<std::int64_t> written{0};
    std::atomic<std::int64_t> total{0};
    std::string error; // set by the thread when the export fails

    void run(const std::atomic<bool>& cancelled)
    {
        try {
            dao::Database own(database);
            exporting::prepareTarget(own, table, *file);
            exporting::writeTable(own, table, format, file->output(), [this, &cancelled](std::int64_t done, std::int64_t all) {
                written = done;
                total = all;
                return !cancelled;
            });
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
};

ExportAction::ExportAction(QListWidget* tableList, gui::MessageBox& messages, std::function<std::filesystem::path()> database)
    : QObject(tableList), saveDialog(&qtSaveDialog_), tableList_(tableList), messages_(messages),
      database_(std::move(database))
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

// A right click on an entry, or the menu key on the current one, opens the menu; the left click
// keeps its own meaning.
bool ExportAction::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && (watched == tableList_ || watched == tableList_->viewport())) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QListWidgetItem* item = menuEvent->reason() == QContextMenuEvent::Mouse && watched == tableList_->viewport()
                                    ? tableList_->itemAt(menuEvent->pos())
                                    : tableList_->currentItem();
        if (item) {
            const QPoint where = menuEvent->reason() == QContextMenuEvent::Mouse
                                     ? menuEvent->globalPos()
                                     : tableList_->viewport()->mapToGlobal(tableList_->visualItemRect(item).center());
            showMenu(item, where);
        }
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
    const QString table = QString::fromStdString(tables::tableNameFromEntry(item->text().toStdString()));
    QAction* action = menu_->addAction(QStringLiteral("&Export table…"));
    action->setEnabled(!job_ && !database_().empty());
    connect(action, &QAction::triggered, this, [this, table] { exportTable(table); });
    emit menuOpening(menu_, table);
    menu_->popup(where);
}

void ExportAction::exportTable(const QString& table)
{
    const std::filesystem::path database = database_();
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
    job->table = table.toStdString();
    job->format = choice.filter == 1 ? exporting::Format::JsonLines : exporting::Format::Csv;
    try {
        job->file = std::make_unique<exporting::TargetFile>(choice.path.toStdString(), database);
    } catch (const std::exception& e) {
        messages_.show(window, QStringLiteral("The table cannot be exported: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    job_ = std::move(job);

    Job* running = job_.get();
    work_.start(
        window, QStringLiteral("Exporting %1").arg(table), [running](const std::atomic<bool>& cancelled) { running->run(cancelled); },
        [running](QProgressDialog& progress) {
            const std::int64_t total = running->total;
            if (total > 0)
                progress.setValue(static_cast<int>(running->written * 1000 / total));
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
    emit finished();
}

} // namespace kova::app
