// kova: the program. Its command line, the arguments joined by single blanks, names the database
// to list at every listing.

#include "app/form1.h"
#include "platform/gui/message_box.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

int main(int argc, char** argv)
{
    // The whole command line is the path, whatever it holds: the arguments are taken before the
    // application object exists, and the application is given none, so that Qt's own options
    // (-reverse, -style, -platform ...) stay part of the path. Qt's settings come from its
    // environment variables instead (QT_QPA_PLATFORM, QT_STYLE_OVERRIDE ...).
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    // The windows' controls are sized for the classic 8-point sans serif system font, which
    // Liberation Sans (metric-compatible with Arial) stands in for.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    kova::gui::QtMessageBox messages;
    kova::gui::QtOpenDialog openDialog;
    kova::app::Form1 form(arguments.join(QLatin1Char(' ')), messages, openDialog);
    form.startUp();
    return app.exec();
}
