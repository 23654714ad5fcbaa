#pragma once
// "Table design…": the design of one table, read-only, in three lists: its fields (name, type,
// size, required, default value, description), its indexes (primary key, unique, ignore nulls,
// key columns, what a foreign key refers to) and the relationships in which it is the primary or
// the foreign table. Every text is plain text: names and properties come from the file. A part
// that could not be read shows its error in its place; the rest is still shown.
//
// The dialog holds its own copy of what it shows, so it is non-modal: a person can keep it open
// beside the record viewer, or open the designs of other tables, while the main window goes on.
// Focus starts in the field list; Tab goes from list to list and to Close; Esc or Close closes.
// Only the list with the focus shows a selected row (an empty one a focus frame), and Close shows
// the focus whenever it has it.

#include "platform/dao/database_design.h"
#include "platform/dao/table_design.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kova::app {

class TableDesignDialog : public QDialog {
    Q_OBJECT
public:
    // `table` names the table in the caption and chooses its relationships among `relations`.
    TableDesignDialog(const QString& table, const dao::TableDesign& design, const dao::Relations& relations,
                      QWidget* parent = nullptr);

    QTreeWidget* fields;
    QLabel* propertiesError;   // above the fields when the properties could not be read, else hidden
    QTreeWidget* indexes;      // hidden when the indexes could not be read
    QLabel* indexesError;      // in place of the indexes when they could not be read, else hidden
    QTreeWidget* relationships; // hidden when the relationships could not be read
    QLabel* relationsError;    // in place of the relationships when they could not be read, else hidden
    QPushButton* closeButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kova::app
