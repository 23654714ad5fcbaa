/*
 * Launches a program detached by one of two routes, after checking that its file exists and is
 * executable. When windows reach a screen and a terminal is found, the terminal runs it; otherwise
 * it runs directly with its standard streams on the null device. A launch that fails raises
 * StartError.
 */
#include "platform/gui/program_starter.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace kova::gui {

ConsoleStarter::ConsoleStarter()
    : findExecutable([](const QString& name) { return QStandardPaths::findExecutable(name); }),
      onScreen([] {
          // Other platform names, such as "offscreen", count as no screen, which sends start()
          // down the background route.
          const QString platform = QGuiApplication::platformName();
          return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
      })
{
}

void ConsoleStarter::start(const QString& program, const QStringList& arguments)
{
    // A terminal starts even for a program that is not there, so look first.
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        throw StartError(QStringLiteral("The program \"%1\" cannot be found.").arg(program).toStdString());

    if (onScreen()) {
        QString terminal = findExecutable(QStringLiteral("x-terminal-emulator"));
        if (terminal.isEmpty())
            terminal = findExecutable(QStringLiteral("xterm"));
        if (!terminal.isEmpty()) {
            // Success here means that the terminal started; what becomes of the program inside it
            // is not reported.
            if (!QProcess::startDetached(terminal, QStringList{QStringLiteral("-e"), program} + arguments))
                throw StartError(QStringLiteral("The terminal \"%1\" cannot be started.").arg(terminal).toStdString());
            return;
        }
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        throw StartError(QStringLiteral("The program \"%1\" cannot be started.").arg(program).toStdString());
}

} // namespace kova::gui
