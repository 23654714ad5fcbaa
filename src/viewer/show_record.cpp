/*
 * Takes the table selected in the main window's list, reads one of its records and puts the result
 * in the secondary window. The record comes either from the salvage or from the data control, and
 * both ways give the same RecordText, so the display does not depend on the source.
 */
#include "viewer/show_record.h"

#include "platform/dao/dao_error.h"
#include "platform/gui/message_box.h"
#include "tables/table_list_entry.h"
#include "viewer/form2.h"
#include "viewer/record_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace kova::viewer {
namespace {

const QString kSelectTable = QStringLiteral("Please select a tablename.");

// An empty table changes only the count and the field text. The maximum goes through
// setScrollMaximum, since a bar moved by it would otherwise ask for another record.
void showRecordText(Form2& form, const RecordText& record)
{
    form.Text1->clear();
    form.Text3->setText(QString::number(record.count));
    if (!record.empty) {
        form.setScrollMaximum(record.scrollMaximum);
        form.Text2->setText(QString::fromStdString(record.recordNumber));
        form.Label1->setText(QString::fromStdString(record.heading));
    }
    form.Text1->setPlainText(QString::fromStdString(record.text));
}

} // namespace

void Show_Record(ViewerControls& c, double RecNo)
{
    // A list can have a current item that is not selected, so both are checked.
    QListWidgetItem* selected = c.tableList->currentItem();
    if (!selected || !selected->isSelected()) {
        c.messages.show(c.window, kSelectTable);
        return;
    }
    c.tableName->setText(QString::fromStdString(tables::tableNameFromEntry(selected->text().toStdString())));
    const std::string table = c.tableName->text().toStdString();
    if (table.empty())
        return;

    // Everything is read before the window changes, so that a failure leaves it as it was.
    RecordText record;
    try {
        if (c.salvaged && tables::isSalvagedEntry(selected->text().toStdString())) {
            record = salvagedRecordText(*c.salvaged, table, RecNo);
        } else {
            // Thrown so that it reaches the user through the same message as a failed read.
            if (!c.curDb)
                throw dao::DaoError(dao::kItemNotFound, "No database has been listed yet.");
            const std::vector<dao::FieldDef> fields = c.curDb->tableDef(table).fields();
            c.data.databaseName = c.pathBox->text().toStdString();
            c.data.recordSource = table;
            c.data.renewPointedBudgets(); // one person's request: earlier ones do not count against it
            c.data.refresh();
            record = recordText(fields, c.data, RecNo);
        }
    } catch (const dao::DaoError& e) {
        c.messages.show(c.window, QStringLiteral("The records of table \"%1\" cannot be shown: %2")
                                      .arg(QString::fromStdString(table), QString::fromUtf8(e.what())));
        return;
    }
    // The window is loaded only here, after the read succeeded, so a failure never opens it.
    showRecordText(*c.loadSecondaryWindow(), record);
}

} // namespace kova::viewer
