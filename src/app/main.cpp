// kova: the program. Its command line, the arguments joined by single blanks, names the database
// to list at every listing.

#include "app/form1.h"
#include "platform/gui/message_box.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv); // takes Qt's own options out of argv
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    kova::gui::QtMessageBox messages;
    kova::gui::QtOpenDialog openDialog;
    kova::app::Form1 form(arguments.join(QLatin1Char(' ')), messages, openDialog);
    form.startUp();
    return app.exec();
}
