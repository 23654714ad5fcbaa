#pragma once
// The main window: the database path box, the table list, the buttons that start the program's
// commands, and the state that the program's windows share.

#include "app/browse_action.h"
#include "app/convert_action.h"
#include "app/data_control_view.h"
#include "app/design_action.h"
#include "app/export_action.h"
#include "app/salvage_action.h"
#include "platform/dao/database.h"
#include "platform/gui/open_dialog.h"
#include "platform/gui/password_dialog.h"
#include "platform/gui/program_starter.h"
#include "viewer/form2.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kova::gui {
class MessageBox;
}

namespace kova::app {

class Form1 : public QWidget {
    Q_OBJECT
public:
    // `commandLine`: the process arguments joined by single blanks.
    Form1(const QString& commandLine, gui::MessageBox& messages, gui::OpenDialog& openDialog);

    // Shows the window, then lists the start-up database once it is on screen.
    void startUp();

    // Lists the tables of the database in the path box.
    void KOVA_TABLES();
    // Shows record RecNo of the table selected in the table list in the secondary window.
    void Show_Record(double RecNo);

    // The secondary window while it is loaded, else null.
    viewer::Form2* form2() const { return form2_; }
    // Loads the secondary window when it is not loaded, and shows it.
    viewer::Form2* loadForm2();
    // Hides the secondary window and unloads it, when it is loaded.
    void unloadForm2();

    // Controls, in the order the window creates them.
    QLabel* Picture1;
    QLineEdit* Text1;       // pattern box
    QPushButton* Command5;  // "Find MDBs"
    QPushButton* Command3;  // "Select MDB"
    QLineEdit* Text4;       // hidden: the table chosen for the viewer
    QListWidget* List2;     // table list
    DataControlView* Data1;
    QLineEdit* Text2;       // path box
    QPushButton* Command1;  // "Exit"
    QLabel* Label8;
    gui::CommonDialog CommonDialog1;
    QLabel* Label7;         // hint label
    QLabel* Label4;         // status label
    QLabel* Label3;
    QLabel* Label2;
    QLabel* Label1;

    // The command interpreter that runs the search batch, and how it is started.
    QString interpreter;
    gui::ProgramStarter* starter;
    // How the table list asks for the password of a protected database.
    gui::PasswordPrompt* passwordPrompt;
    // "Export table…", "Table design…", "Browse table…", "Salvage records…" and "Export database to
    // SQLite…" in the table list's context menu.
    ExportAction* exportAction;
    DesignAction* designAction;
    BrowseAction* browseAction;
    ConvertAction* convertAction;
    SalvageAction* salvageAction;

    // State shared by the windows.
    std::shared_ptr<dao::Database> CurDb;
    bool ViewerOpen = false;
    double CurRecNo = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // CurDb, unless the table list shows the tables of a salvage, which the normal read may not
    // reach (or which may be another file's): then none, and the entries that read through it
    // cannot be chosen.
    std::shared_ptr<dao::Database> listedDatabase() const;
    void selectMdb();
    void exitProgram();
    void tableListClicked();
    void recordRequested(double number);
    void findMdbs();
    void viewListing();
    void takeFoundPath(const QString& path);

    QString commandLine_;
    gui::MessageBox& messages_;
    QPointer<viewer::Form2> form2_;
    gui::ConsoleStarter consoleStarter_;
    gui::QtPasswordPrompt qtPasswordPrompt_;
};

} // namespace kova::app
