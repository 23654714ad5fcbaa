/*
 * Runs a salvage in the background and puts its outcome into the table list. A menu that opens
 * gets the entry, which leads to salvage(); that fills a Job and hands it to work_, whose ended
 * signal leads to jobEnded(), where the tables and the account reach the window. A non-null job_
 * marks a salvage as running and bars a second one until jobEnded() takes it.
 */
#include "app/salvage_action.h"

#include "app/export_action.h"
#include "platform/dao/salvage_account.h"
#include "platform/dao/workspace.h"
#include "platform/gui/message_box.h"
#include "tables/table_list_entry.h"
#include "viewer/salvaged_tables.h"

#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>

#include <atomic>
#include <filesystem>
#include <string>

namespace kova::app {
namespace {

QString counted(std::uint64_t n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// The account of a salvage as the message gives it: a summary, then a line for the file and for
// each table or run of orphan pages that lost something, in the words of kova-list --salvage.
QString accountMessage(const viewer::SalvagedTables& salvaged)
{
    const viewer::SalvagedTables::FileAccount& file = salvaged.file();
    std::uint64_t read = 0, lost = 0, damagedPages = 0;
    bool damaged = file.cutShort || file.catalog.damaged();
    QStringList lines;
    // The sums grow even when accountText() is empty, so the summary also covers accounts that get
    // no line of their own.
    const auto account = [&](const QString& what, const jet::TableAccount& a) {
        lost += a.lost;
        damagedPages += a.damagedPages.count;
        damaged = damaged || a.damaged();
        if (const std::string text = dao::accountText(a); !text.empty())
            lines << what + QStringLiteral(": ") + QString::fromStdString(text);
    };
    if (file.catalogError)
        lines << QStringLiteral("The database does not open normally: %1").arg(QString::fromStdString(*file.catalogError));
    if (file.cutShort)
        lines << QStringLiteral("The file ends within a page: it was cut short.");
    account(QStringLiteral("The catalog"), file.catalog);
    for (const viewer::SalvagedTables::Table& table : salvaged.tables()) {
        // Only tables add to the records read; the catalog and orphan pages add to the losses
        // alone.
        read += table.account.read;
        account(QStringLiteral("Table \"%1\"").arg(QString::fromStdString(table.name)), table.account);
    }
    for (const jet::OrphanRows& orphan : file.orphans)
        account(QStringLiteral("Data pages of no table (owner page %1)").arg(orphan.owner), orphan.account);
    // With 3 tables, 120 records, 1 lost row and no bad page: "Salvage: 3 tables, 120 records
    // read, 1 row lost, 0 pages that cannot be read".
    QString text = QStringLiteral("Salvage: %1, %2 read, %3 lost, %4 be read")
                       .arg(counted(salvaged.tables().size(), "table", "tables"), counted(read, "record", "records"),
                            counted(lost, "row", "rows"),
                            counted(damagedPages, "page that cannot", "pages that cannot"));
    // The flag decides, not the sums: a file cut short is damaged even with 0 rows lost.
    text += damaged ? QStringLiteral(".") : QStringLiteral(": nothing lost.");
    text += QStringLiteral("\nThe table list marks the salvaged tables with ~ before their record counts.");
    if (!lines.isEmpty())
        text += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    return text;
}

} // namespace

// What the salvage thread and the window share: the thread reads the file into `tables` or sets
// `error`; the window takes them once the thread has finished.
struct SalvageAction::Job {
    std::filesystem::path database;
    std::shared_ptr<viewer::SalvagedTables> tables;
    // Atomic because the progress callback reads both while the salvage still writes them;
    // `tables` and `error` are read only after the end.
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> all{0};
    std::string error;

    // Leaves one of three states for jobEnded(): `tables` set, `error` set, or neither after a
    // cancel.
    void run(const std::atomic<bool>& cancelled)
    {
        try {
            tables = std::make_shared<viewer::SalvagedTables>(database, cancelled, [this](std::size_t d, std::size_t a) {
                done = d;
                all = a;
            });
        } catch (const viewer::SalvagedTables::Stopped&) {
            // The window knows: it pressed Cancel.
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
};

// The table list becomes the QObject parent and deletes this object with itself. `messages` is
// kept by reference and must outlive it.
SalvageAction::SalvageAction(ExportAction& menus, QListWidget* tableList, gui::MessageBox& messages,
                             std::function<QString()> path)
    : QObject(tableList), tableList_(tableList), messages_(messages), path_(std::move(path))
{
    connect(&menus, &ExportAction::menuOpening, this, &SalvageAction::addEntry);
    connect(&work_, &BackgroundWork::ended, this, &SalvageAction::jobEnded);
}

// Defaulted here because deleting job_ needs the complete Job, which the header only declares.
SalvageAction::~SalvageAction() = default;

QProgressDialog* SalvageAction::progress() const
{
    return work_.progress();
}

void SalvageAction::addEntry(QMenu* menu)
{
    QAction* action = menu->addAction(QStringLiteral("&Salvage records…"));
    action->setEnabled(!job_ && !path_().trimmed().isEmpty());
    connect(action, &QAction::triggered, this, &SalvageAction::salvage);
}

// Repeats the entry's check, since callers can come here without the menu. A blank path or a
// running salvage is ignored without a message or finished().
void SalvageAction::salvage()
{
    const QString path = path_();
    if (job_ || path.trimmed().isEmpty())
        return;
    QWidget* window = tableList_->window();
    // Held locally until the path is accepted: a failure below leaves job_ null, so the next
    // attempt is not refused.
    auto job = std::make_unique<Job>();
    try {
        job->database = dao::databaseFile(path.toStdString());
    } catch (const std::exception& e) {
        messages_.show(window, QStringLiteral("The database cannot be salvaged: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    job_ = std::move(job);
    // The callbacks hold the Job's own address, which stays the same when jobEnded() moves the
    // unique_ptr.
    Job* running = job_.get();
    work_.start(
        window, QStringLiteral("Salvaging %1").arg(QString::fromStdString(running->database.filename().string())),
        [running](const std::atomic<bool>& cancelled) { running->run(cancelled); },
        [running](QProgressDialog& progress) {
            // Read once, so that the test and the division use the same value; it is 0 until the
            // first report. Multiplying first keeps the fraction: 30 of 120 gives 250, where 30 /
            // 120 would give 0.
            const std::size_t all = running->all;
            if (all > 0)
                progress.setValue(static_cast<int>(running->done * 1000 / all));
        });
}

// On the window's thread once the salvage thread is done: the tables into the table list, and the
// account.
void SalvageAction::jobEnded()
{
    // Empties job_ first, so that a slot of finished() can already start the next salvage.
    std::unique_ptr<Job> job = std::move(job_);
    QWidget* window = tableList_->window();
    // A cancel wins even if the tables were completed. Cancelled or failed, the list and tables_
    // stay as they were.
    if (work_.cancelled() || !job->tables) {
        if (!work_.cancelled())
            messages_.show(window, QStringLiteral("The database cannot be salvaged: %1").arg(QString::fromStdString(job->error)));
        emit finished();
        return;
    }
    // Shared ownership keeps the tables alive after the Job goes at the end of this function.
    tables_ = job->tables;
    tableList_->clear();
    for (const viewer::SalvagedTables::Table& table : tables_->tables()) {
        // A linked table or one with an unreadable definition passes no count, as 0 would claim
        // that it is empty.
        const bool counted = !table.account.definitionError && !table.account.linked;
        const std::optional<std::int64_t> count =
            counted ? std::optional<std::int64_t>(static_cast<std::int64_t>(table.account.read)) : std::nullopt;
        tableList_->addItem(QString::fromStdString(tables::salvagedTableListEntry(count, table.name)));
    }
    messages_.show(window, accountMessage(*tables_));
    emit finished();
}

} // namespace kova::app
