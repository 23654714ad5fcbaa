#pragma once
// KOVA_TABLES: lists the user tables of the database named in the path box, each with its record
// count, warns about table names with blanks, keeps the usage counter file up to date and shows
// the running total. It works on controls and state that the main window owns.

#include "platform/dao/data_control.h"
#include "platform/dao/database.h"

#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace kova::gui {
class MessageBox;
class PasswordPrompt;
}

namespace kova::tables {

inline constexpr const char* kDefaultDatabase = "C:\\DATA\\Pellun\\Current.MDB";

struct ListerControls {
    QWidget* window;
    QLineEdit* pathBox;        // Text2
    QListWidget* tableList;    // List2
    QLabel* statusLabel;       // Label4
    QLabel* hintLabel;         // Label7
    dao::DataControl& data;    // Data1
    std::shared_ptr<dao::Database>& curDb;
    const QString& commandLine;
    gui::MessageBox& messages;
    gui::PasswordPrompt& passwords; // asks for the password of a protected database
};

void KOVA_TABLES(ListerControls& controls);

} // namespace kova::tables
