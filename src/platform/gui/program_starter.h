#pragma once
// Starting a console program without waiting for it: in a terminal window when the program runs
// on a display and a terminal emulator is installed, otherwise in the background with no window.

#include "platform/failure/failure.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace kova::gui {

class StartError : public Failure {
public:
    explicit StartError(const std::string& message) : Failure(FailureKind::Start, message) {}
};

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts `program` with `arguments`; raises StartError saying why it could not be started.
    virtual void start(const QString& program, const QStringList& arguments) = 0;
};

class ConsoleStarter : public ProgramStarter {
public:
    void start(const QString& program, const QStringList& arguments) override;

    // Where the terminal emulators are looked up, and whether windows reach a screen; tests
    // replace them.
    std::function<QString(const QString&)> findExecutable;
    std::function<bool()> onScreen;

    ConsoleStarter();
};

} // namespace kova::gui
