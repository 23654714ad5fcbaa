#include "app/convert_action.h"

#include "app/export_action.h"
#include "convert/conversion.h"
#include "convert/report_text.h"
#include "convert/sqlite_target.h"
#include "platform/dao/database.h"
#include "platform/gui/message_box.h"

#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>

#include <mutex>
#include <optional>
#include <string>

namespace kova::app {
namespace {

using convert::Progress;

const QStringList kFilters = {QStringLiteral("SQLite database (*.sqlite *.db)")};

// The target of the conversion, but for its finish(), which only notes that the conversion asked
// for it: the file takes its name on the window's thread, once the thread is done, so that a
// Cancel pressed after the last table was verified still leaves no file.
class DeferredFinish : public convert::Target {
public:
    explicit DeferredFinish(convert::Target& target) : target_(target) {}

    void createTables(const convert::Plan& plan) override { target_.createTables(plan); }
    void beginRecords(const convert::Table& table) override { target_.beginRecords(table); }
    void addRecord(std::span<const convert::StoredValue> record) override { target_.addRecord(record); }
    std::vector<convert::NotKept> complete(const convert::Plan& plan) override { return target_.complete(plan); }
    void readBack(const convert::Table& table, const RecordReader& read) override { target_.readBack(table, read); }
    void finish() override { finishAsked = true; }

    bool finishAsked = false;

private:
    convert::Target& target_;
};

// Where the conversion is, as the progress dialog shows it.
struct Place {
    bool started = false; // the first table has begun
    Progress::Phase phase = Progress::Phase::Loading;
    std::size_t table = 0;
    std::size_t tables = 0;
    std::string tableName; // in the database
    std::int64_t records = 0;
    std::int64_t totalRecords = 0;
};

QString counted(std::size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// The report as lines for the message's details: the text of the database as it is, since a
// message shows plain text.
QString details(const convert::Report& report)
{
    return QString::fromStdString(convert::reportText(report, [](std::string_view text) { return std::string(text); })).trimmed();
}

// The message for a conversion that ran to its end: the file made and verified, or the tables that
// read back differently, and either way the renames and what could not be kept, counted.
QString resultText(const convert::Report& report, const QString& path)
{
    QString text;
    if (report.verified()) {
        std::int64_t records = 0;
        for (const convert::TableResult& table : report.tables)
            records += table.verified.value_or(0);
        text = QStringLiteral("The database was converted into \"%1\" and verified: %2 and %3 read back as they were written.")
                   .arg(path, counted(report.tables.size(), "table", "tables"),
                        counted(static_cast<std::size_t>(records), "record", "records"));
    } else {
        QStringList differing;
        for (const convert::TableResult& table : report.tables)
            if (!table.matches)
                differing << QStringLiteral("\"%1\"").arg(QString::fromStdString(table.sourceName));
        text = QStringLiteral("The database cannot be converted: %1 %2 back from the SQLite file differently from the "
                              "database.\nNo file was made.")
                   .arg(differing.size() == 1 ? QStringLiteral("table ") + differing[0]
                                              : QStringLiteral("tables ") + differing.join(QStringLiteral(", ")),
                        differing.size() == 1 ? QStringLiteral("reads") : QStringLiteral("read"));
    }
    QStringList changes;
    if (!report.renames.empty())
        changes << counted(report.renames.size(), "name was changed", "names were changed");
    if (!report.notKept.empty())
        changes << counted(report.notKept.size(), "part of the database could not be kept as it is",
                           "parts of the database could not be kept as they are");
    if (!changes.isEmpty())
        text += QStringLiteral("\n\n%1; the details list them.").arg(changes.join(QStringLiteral(", ")));
    return text;
}

} // namespace

// What the conversion thread and the window share. The thread converts into `target` and sets
// `report` or `error`; the window reads them once the thread has finished, and gives the file its
// name or drops it.
struct ConvertAction::Job {
    std::filesystem::path database;
    QString path; // of the new file
    std::unique_ptr<convert::SqliteTarget> target;
    std::optional<convert::Report> report;
    bool finishAsked = false;
    std::string error; // set by the thread when the conversion fails

    std::mutex mutex; // guards `place`
    Place place;

    void run(const std::atomic<bool>& cancelled)
    {
        try {
            dao::Database own(database);
            const convert::Plan plan = convert::planConversion(own, std::nullopt);
            DeferredFinish deferred(*target);
            report = convert::convertDatabase(plan, deferred, true, [&](const Progress& progress) {
                const std::lock_guard lock(mutex);
                if (!place.started || place.table != progress.table)
                    place.tableName = plan.tables[progress.table].sourceName;
                place.started = true;
                place.phase = progress.phase;
                place.table = progress.table;
                place.tables = plan.tables.size();
                place.records = progress.records;
                place.totalRecords = progress.totalRecords;
                return !cancelled;
            });
            finishAsked = deferred.finishAsked;
        } catch (const convert::Cancelled&) {
            // The window knows: it pressed Cancel.
        } catch (const std::exception& e) {
            error = e.what();
        }
    }

    // Brings the progress dialog up to date: the phase, the table, and the records done of all,
    // the bar filling over both the loading and the verification.
    void showPlace(QProgressDialog& progress)
    {
        Place now;
        {
            const std::lock_guard lock(mutex);
            if (!place.started)
                return;
            now = place;
        }
        const bool verifying = now.phase == Progress::Phase::Verifying;
        progress.setLabelText(QStringLiteral("%1 table %2 of %3: %4\n%5 of %6 records")
                                  .arg(verifying ? QStringLiteral("Verifying") : QStringLiteral("Loading"))
                                  .arg(now.table + 1)
                                  .arg(now.tables)
                                  .arg(QString::fromStdString(now.tableName))
                                  .arg(now.records)
                                  .arg(now.totalRecords));
        if (now.totalRecords > 0)
            progress.setValue(static_cast<int>(((verifying ? now.totalRecords : 0) + now.records) * 500 / now.totalRecords));
    }
};

ConvertAction::ConvertAction(ExportAction& menus, QListWidget* tableList, gui::MessageBox& messages,
                             std::function<std::shared_ptr<dao::Database>()> database)
    : QObject(tableList), saveDialog(&qtSaveDialog_), tableList_(tableList), messages_(messages),
      database_(std::move(database))
{
    connect(&menus, &ExportAction::menuOpening, this, &ConvertAction::addEntry);
    connect(&work_, &BackgroundWork::ended, this, &ConvertAction::jobEnded);
}

ConvertAction::~ConvertAction() = default;

QProgressDialog* ConvertAction::progress() const
{
    return work_.progress();
}

// After the entries for the table: this one is for the whole database, listed in the table list
// (not on the empty list that a database which did not open leaves).
void ConvertAction::addEntry(QMenu* menu, const QString& table)
{
    menu->addSeparator();
    QAction* action = menu->addAction(QStringLiteral("Export database to SQ&Lite…"));
    action->setEnabled(!job_ && database_() != nullptr && !table.isEmpty());
    connect(action, &QAction::triggered, this, &ConvertAction::convertDatabase);
}

void ConvertAction::convertDatabase()
{
    const std::shared_ptr<dao::Database> database = database_();
    if (job_ || !database)
        return;
    QWidget* window = tableList_->window();
    const std::filesystem::path source = database->path();
    std::filesystem::path proposed = source;
    proposed.replace_extension(".sqlite");
    const gui::SaveChoice choice = saveDialog->ask(window, QString::fromStdString(proposed.string()), kFilters);
    if (choice.path.isEmpty())
        return;

    auto job = std::make_unique<Job>();
    job->database = source;
    job->path = choice.path;
    try {
        // Here rather than on the thread: an existing file is refused before anything starts.
        job->target = std::make_unique<convert::SqliteTarget>(choice.path.toStdString(), database->needsPassword());
    } catch (const std::exception& e) {
        messages_.show(window, QStringLiteral("The database cannot be converted: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    job_ = std::move(job);

    Job* running = job_.get();
    work_.start(
        window, QStringLiteral("Reading the design of %1").arg(QString::fromStdString(source.filename().string())),
        [running](const std::atomic<bool>& cancelled) { running->run(cancelled); },
        [running](QProgressDialog& progress) { running->showPlace(progress); });
}

// On the window's thread once the conversion thread is done: a file whose every table verified
// takes its name, anything else is removed; then the result.
void ConvertAction::jobEnded()
{
    std::unique_ptr<Job> job = std::move(job_);
    if (work_.cancelled()) {
        job->target.reset();
        emit finished();
        return;
    }
    QString failure = QString::fromStdString(job->error);
    if (failure.isEmpty() && job->report->verified() && job->finishAsked) {
        try {
            job->target->finish();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    job->target.reset();

    QWidget* window = tableList_->window();
    if (!failure.isEmpty())
        messages_.show(window, QStringLiteral("The database cannot be converted: %1\nNo file was made.").arg(failure));
    else
        messages_.showWithDetails(window, resultText(*job->report, job->path), details(*job->report));
    emit finished();
}

} // namespace kova::app
