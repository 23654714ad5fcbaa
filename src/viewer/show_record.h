#pragma once
// Show_Record: shows record RecNo of the table selected in the table list in the secondary
// window: the field names and values, the record count, and the heading naming the record.
// Field names come from the database of the last listing; values through the data control from
// the database in the path box. A record number below 2 shows record 1, one above the count the
// last record.
//
// A table of a salvage (its entry marked "~") shows the records the salvage found, its fields
// from the salvage's own reading of the file.
//
// When the table or its records cannot be read, a message says why and the secondary window is
// left as it was (not loaded when it was not).

#include "platform/dao/data_control.h"
#include "platform/dao/database.h"

#include <functional>
#include <memory>

class QLineEdit;
class QListWidget;
class QWidget;

namespace kova::gui {
class MessageBox;
}

namespace kova::viewer {

class Form2;
class SalvagedTables;

struct ViewerControls {
    QWidget* window;
    QListWidget* tableList;    // List2 of the main window
    QLineEdit* tableName;      // Text4 of the main window
    QLineEdit* pathBox;        // Text2 of the main window
    std::shared_ptr<dao::Database> curDb;
    dao::DataControl& data;    // Data1
    gui::MessageBox& messages;
    std::function<Form2*()> loadSecondaryWindow; // loads it when it is not loaded, and shows it
    // The tables of the salvage that the table list shows, if it shows one: an entry marked as a
    // salvage's shows its records from there.
    std::shared_ptr<SalvagedTables> salvaged = nullptr;
};

void Show_Record(ViewerControls& controls, double RecNo);

} // namespace kova::viewer
