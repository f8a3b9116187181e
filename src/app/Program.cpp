#include "app/Program.h"

#include <QApplication>
#include <QSessionManager>

#include "app/BringForward.h"
#include "app/Environment.h"
#include "app/window/MainWindow.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/ProgramDirectory.h"
#include "platform/ShowRequest.h"
#include "platform/process/DisplayLoss.h"
#include "platform/process/FreedMemory.h"
#include "platform/process/Timer.h"
#include "platform/wake/ClockStepWatcher.h"
#include "platform/wake/ScreenWatcher.h"
#include "platform/wake/SleepWatcher.h"
#include "platform/wake/TimeZoneWatcher.h"
#include "platform/widgets/CursorBlink.h"

namespace kuvelo {

bool Program::takeInstanceLock()
{
    instance_.emplace();
    return !instance_->anotherIsRunning();
}

int Program::run(QApplication& app, TForm1& form, const Environment& environment)
{
    QObject::connect(&form, &TForm1::closed, &app, &QApplication::quit);
    // What a kill mid-write left: only the clock that runs sweeps it up.
    RemoveStaleTemporaries(environment.programDir);

    // A later `kuvelo --show` brings the window forward.
    ShowListener showListener;
    QObject::connect(&showListener, &ShowListener::showRequested, &form, [&form] { BringForward(form); });
    // A logout or shutdown: the session manager asks first and the close
    // steps run without closing; a signal closes the window properly.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.QueryEndSession(); });
    QObject::connect(&termination_, &TerminationSignals::received, &form, [&form] { form.close(); });
    CursorBlink blink;
    // After a sleep the minute shown is redrawn at once, after a step of the
    // wall clock as soon as it is another minute.
    SleepWatcher sleep;
    QObject::connect(&sleep, &SleepWatcher::woke, &form, [&form] { form.RedrawRequest(); });
    ClockStepWatcher clockSteps;
    QObject::connect(&clockSteps, &ClockStepWatcher::stepped, &form, [&form] { form.ClockStepped(); });
    // A new time zone and new monitors are drawn at once, not at the next minute.
    TimeZoneWatcher timeZone;
    QObject::connect(&timeZone, &TimeZoneWatcher::changed, &form, [&form] { form.RedrawRequest(); });
    ScreenWatcher screens;
    QObject::connect(&screens, &ScreenWatcher::changed, &form, [&form] { form.RedrawRequest(); });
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
    // Once the first tick has drawn, what the start used and freed goes back.
    QObject::connect(form.Timer1, &Timer::timeout, &form, [] { ReturnFreedMemory(); }, Qt::SingleShotConnection);
    // Only now, for the one instance: the first tick draws, writes and installs.
    form.Timer1->setEnabled(true);
    app.exec();
    return 0;
}

}  // namespace kuvelo
