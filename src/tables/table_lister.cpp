#include "tables/table_lister.h"

#include "platform/dao/workspace.h"
#include "platform/files/record_file.h"
#include "platform/files/windows_path.h"
#include "platform/gui/message_box.h"
#include "platform/gui/mouse_pointer.h"
#include "platform/gui/password_dialog.h"
#include "platform/jet/secret.h"
#include "tables/table_list_entry.h"
#include "tables/usage_counter.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <optional>

namespace kova::tables {
namespace {

const QString kStatusText = QStringLiteral("# of tables listed to date:");
const QString kDbNotFound = QStringLiteral("Error- DB not found");
const QString kBlankWarning =
    QStringLiteral("Warning - Table name has an embedded blank, which may cause other programs to fail.");
// A crafted database can hold thousands of such names: past this many warnings one last message
// gives the number of the rest, so that a listing never buries the window under boxes.
constexpr int kBlankWarningsShown = 10;

// The message for a database that did not open: the fixed first line, then the path as the path
// box gave it (without the blanks at its end, which opening ignores) and the engine's reason.
QString dbNotFoundMessage(const QString& path, const char* reason)
{
    QString given = path;
    while (given.endsWith(QLatin1Char(' ')))
        given.chop(1);
    return kDbNotFound + QLatin1Char('\n') + given + QLatin1Char('\n') + QString::fromUtf8(reason);
}

QString moreBlankNamesMessage(std::int64_t more)
{
    return more == 1 ? QStringLiteral("Warning - 1 more table name has an embedded blank.")
                     : QStringLiteral("Warning - %1 more table names have an embedded blank.").arg(more);
}

QString signedNumberText(std::int64_t n)
{
    return (n < 0 ? QString() : QStringLiteral(" ")) + QString::number(n);
}

// The record count of a table, through the data control as the record viewer opens it; nothing
// when its records cannot be opened or counted.
std::optional<std::int64_t> countRecords(dao::DataControl& data, const QString& path, const std::string& table)
{
    try {
        data.databaseName = path.toStdString();
        data.recordSource = table;
        data.refresh();
        dao::Recordset& records = data.recordset();
        if (!(records.bof() && records.eof())) {
            records.moveLast();
            records.moveFirst();
        }
        return records.recordCount();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Reads the counter file; a failure is told and counts as an empty record.
CounterRec readStoredRecord(ListerControls& c)
{
    try {
        return readCounter();
    } catch (const std::exception& e) {
        c.messages.show(c.window, QStringLiteral("The usage counter file \"%1\" cannot be read: %2")
                                      .arg(QString::fromUtf8(kCounterFile), QString::fromUtf8(e.what())));
        return CounterRec{};
    }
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

// Adds an entry per user table of the open database; returns how many were listed.
std::int64_t listTables(ListerControls& c)
{
    std::int64_t listed = 0;
    std::int64_t blankNames = 0;
    dao::Database& db = *c.curDb;
    const QString path = c.pathBox->text();
    for (int i = 0; i < db.tableDefCount(); ++i) {
        std::string name;
        try {
            dao::TableDef& table = db.tableDef(i);
            if (table.attributes() & dao::kSystemObject)
                continue;
            name = table.name();
        } catch (const std::exception&) {
            continue; // a table that cannot be read gets no entry rather than a wrong one
        }
        ++listed;
        const std::optional<std::int64_t> count = countRecords(c.data, path, name);
        const std::string entry = count ? tableListEntry(*count, name) : uncountedTableListEntry(name);
        c.tableList->addItem(QString::fromStdString(entry));
        if (name.find(' ') != std::string::npos && ++blankNames <= kBlankWarningsShown)
            c.messages.show(c.window, kBlankWarning);
    }
    if (blankNames > kBlankWarningsShown)
        c.messages.show(c.window, moreBlankNamesMessage(blankNames - kBlankWarningsShown));
    return listed;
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
    std::shared_ptr<dao::Database> opened;
    try {
        opened = openAskingPassword(c, c.pathBox->text());
    } catch (const std::exception& e) {
        c.messages.show(c.window, dbNotFoundMessage(c.pathBox->text(), e.what()));
    }
    if (opened) {
        c.curDb = std::move(opened);
        listed = listTables(c);
    }

    std::int64_t total = stored.tableTotal + listed;
    try {
        total = updateCounter(stored, listed, c.pathBox->text().toStdString());
    } catch (const std::exception& e) {
        c.messages.show(c.window, QStringLiteral("The usage counter file \"%1\" cannot be written: %2")
                                      .arg(QString::fromUtf8(kCounterFile), QString::fromUtf8(e.what())));
    }
    c.statusLabel->setText(kStatusText + signedNumberText(total));
}

} // namespace kova::tables
