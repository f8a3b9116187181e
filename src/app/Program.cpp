#include "app/Program.h"

#include <QApplication>
#include <QSessionManager>

#include "app/Environment.h"
#include "app/MainWindow.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/ProgramDirectory.h"
#include "platform/process/DisplayLoss.h"
#include "platform/process/TerminationSignals.h"
#include "platform/process/Timer.h"
#include "platform/wake/ClockStepWatcher.h"
#include "platform/wake/SleepWatcher.h"
#include "platform/widgets/CursorBlink.h"

namespace kuvelo {

Program::Program(TForm1& form) : form_(form), anotherIsRunning_(instance_.anotherIsRunning()) {}

int Program::run(QApplication& app, const Environment& environment)
{
    TForm1& form = form_;
    QObject::connect(&form, &TForm1::closed, &app, &QApplication::quit);
    // What a kill mid-write left: only the clock that runs sweeps it up.
    RemoveStaleTemporaries(environment.programDir);

    // A logout or shutdown: the session manager asks first and the close
    // steps run without closing; a signal closes the window properly.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.QueryEndSession(); });
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &form, [&form] { form.close(); });
    CursorBlink blink;
    // After a sleep or a step of the wall clock the minute shown is redrawn at once.
    SleepWatcher sleep;
    QObject::connect(&sleep, &SleepWatcher::woke, &form, [&form] { form.RedrawRequest(); });
    ClockStepWatcher clockSteps;
    QObject::connect(&clockSteps, &ClockStepWatcher::stepped, &form, [&form] { form.RedrawRequest(); });
    // The settings need no display: they are kept when the display goes.
    DisplayLoss displayLoss([&form] {
        // The window's place as last known needs no display either.
        form.RememberWindowPlace();
        form.SettingsWrite();
        return "the settings were saved in " + form.EnvIniFile();
    });

    // Told now, not at the close that would lose the session's changes.
    if (!IsWritableDirectory(environment.programDir))
        environment.dialogs.errorBox(nullptr, Error::format(msg::kCannotWrite, environment.programDir).what());
    form.show();
    // Only now, for the one instance: the first tick draws, writes and installs.
    form.Timer1->setEnabled(true);
    app.exec();
    return 0;
}

}  // namespace kuvelo
