#include "tables/table_lister.h"

#include "platform/dao/dao_error.h"
#include "platform/failure/failure.h"
#include "platform/gui/message_box.h"
#include "platform/gui/mouse_pointer.h"
#include "platform/dao/workspace.h"
#include "platform/files/windows_path.h"
#include "platform/gui/password_dialog.h"
#include "platform/jet/secret.h"
#include "tables/table_listing.h"
#include "tables/usage_counter.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace kova::tables {
namespace {

const QString kStatusText = QStringLiteral("# of tables listed to date:");
const QString kDbNotFound = QStringLiteral("Error- DB not found");

// The message for a database that did not open: the fixed first line, then the path as the path
// box gave it (without the blanks at its end, which opening ignores) and the engine's reason, which
// names the file the same way. A path under a mapped drive ends with the file it maps to.
QString dbNotFoundMessage(const QString& path, const char* reason)
{
    const std::string given = files::trimTrailingBlanks(path.toStdString());
    QString message = kDbNotFound + QLatin1Char('\n') + QString::fromStdString(given) + QLatin1Char('\n') + QString::fromUtf8(reason);
    try {
        const std::filesystem::path onDisk = files::resolveWindowsPath(given);
        if (onDisk.string() != given)
            message += QStringLiteral("\n(on disk: %1)").arg(QString::fromStdString(onDisk.string()));
    } catch (const files::PathError&) {
        // A drive that is not mapped maps to no file: the reason says so.
    }
    return message;
}

QString signedNumberText(std::int64_t n)
{
    return (n < 0 ? QString() : QStringLiteral(" ")) + QString::number(n);
}

QString counterFileMessage(const char* failed, const Failure& e)
{
    return QStringLiteral("The usage counter file \"%1\" cannot be %2: %3")
        .arg(QString::fromUtf8(kCounterFile), QString::fromUtf8(failed), QString::fromUtf8(e.what()));
}

// Reads the counter file; a failure is told and counts as an empty record.
CounterRec readStoredRecord(ListerControls& c)
{
    try {
        return readCounter();
    } catch (const Failure& e) {
        c.messages.show(c.window, counterFileMessage("read", e));
    }
    return CounterRec{};
}

// Adds `listed` to the stored total and keeps the path; returns the new total. A failure is told
// and the total is counted from the record that was read.
std::int64_t storeRecord(ListerControls& c, const CounterRec& stored, std::int64_t listed)
{
    try {
        return updateCounter(stored, listed, c.pathBox->text().toStdString());
    } catch (const Failure& e) {
        c.messages.show(c.window, counterFileMessage("written", e));
    }
    return stored.tableTotal + listed;
}

void choosePath(ListerControls& c, const CounterRec& stored)
{
    if (!c.commandLine.isEmpty()) {
        c.pathBox->setText(c.commandLine);
        return;
    }
    if (!c.pathBox->text().isEmpty())
        return;
    const QString path = QString::fromUtf8(stored.lastDbName);
    c.pathBox->setText(path.left(path.indexOf(QChar(0)) < 0 ? path.size() : path.indexOf(QChar(0))));
    if (c.pathBox->text().isEmpty())
        c.pathBox->setText(QString::fromUtf8(kDefaultDatabase));
}

// Adds the listing's entries to the table list, each followed by its warnings; returns how many
// were listed.
std::int64_t showListing(ListerControls& c, const TableListing& listing)
{
    for (const ListedTable& table : listing.tables) {
        c.tableList->addItem(QString::fromStdString(table.entry));
        for (const std::string& warning : table.warnings)
            c.messages.show(c.window, QString::fromStdString(warning));
    }
    for (const std::string& warning : listing.warnings)
        c.messages.show(c.window, QString::fromStdString(warning));
    return static_cast<std::int64_t>(listing.tables.size());
}

// Opens the database at `path`. A protected one opens with the password kept for it in this run;
// failing that the person is asked for it, and asked again after a wrong one, until it opens or
// they cancel. Cancelling raises the last reason it did not open.
std::shared_ptr<dao::Database> openAskingPassword(ListerControls& c, const QString& path)
{
    dao::Workspace& workspace = dao::DBEngine::workspace(0);
    const std::string given = path.toStdString();
    std::optional<dao::DaoError> refused;
    try {
        return workspace.openDatabase(given);
    } catch (const dao::DaoError& e) {
        if (e.number() != dao::kNotAValidPassword)
            throw;
        refused = e;
    }
    const QString fileName = QString::fromStdString(dao::databaseFile(given).filename().string());
    for (;;) {
        std::optional<QString> typed = c.passwords.ask(c.window, fileName);
        if (!typed)
            throw *refused;
        QByteArray utf8 = typed->toUtf8();
        typed->fill(QChar(0));
        jet::SecretString password(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        jet::wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
        try {
            return workspace.openDatabase(given, password);
        } catch (const dao::DaoError& e) {
            if (e.number() != dao::kNotAValidPassword)
                throw;
            refused = e;
        }
        c.messages.show(c.window, QStringLiteral("Wrong password for \"%1\".").arg(fileName));
    }
}

} // namespace

void KOVA_TABLES(ListerControls& c)
{
    c.hintLabel->setVisible(true);
    gui::Hourglass hourglass;
    c.tableList->clear();
    const CounterRec stored = readStoredRecord(c);
    c.statusLabel->setText(kStatusText);
    choosePath(c, stored);

    std::int64_t listed = 0;
    try {
        const QString path = c.pathBox->text();
        TableListing listing = listTables(openAskingPassword(c, path), path.toStdString(), c.data);
        c.curDb = std::move(listing.database);
        listed = showListing(c, listing);
    } catch (const dao::DaoError& e) {
        c.messages.show(c.window, dbNotFoundMessage(c.pathBox->text(), e.what()));
    }
    c.statusLabel->setText(kStatusText + signedNumberText(storeRecord(c, stored, listed)));
}

} // namespace kova::tables
