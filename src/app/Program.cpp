#include "app/Program.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSessionManager>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
#include "platform/widgets/QtDialogs.h"

namespace kuvelo {

namespace {

constexpr int kShowWaitMs = 10000;
constexpr int kShowAskMs = 5000;
constexpr int kShowRetryMs = 100;

}  // namespace

Program::Program(QtDialogs& dialogs) : dialogs_(dialogs)
{
    QObject::connect(&termination_, &TerminationSignals::received, &termination_, [this] { end(); });
}

Program::~Program() = default;

bool Program::takeInstanceLock()
{
    instance_.emplace();
    if (instance_->anotherIsRunning())
        return false;
    // Before anything can show a box: a start that waits on one is found.
    showListener_ = std::make_unique<ShowListener>();
    QObject::connect(showListener_.get(), &ShowListener::showRequested, &termination_, [this] { bringForward(); });
    return true;
}

void Program::end()
{
    ending_ = true;
    dialogs_.endAll();
    // Queued: the signal may come inside a handler of the window's.
    QMetaObject::invokeMethod(
        &termination_, [this] {
            if (form_ && !closed_)
                form_->close();
        },
        Qt::QueuedConnection);
}

void Program::bringForward()
{
    if (form_) {
        BringForward(*form_);
        return;
    }
    // The window does not stand yet: the start's box is what there is to see.
    if (QWidget* box = QApplication::activeModalWidget())
        BringForward(*box);
}

int Program::run(QApplication& app, TForm1& form, const Environment& environment, bool showRequested)
{
    form_ = &form;
    QObject::connect(&form, &TForm1::closed, &app, [this, &app] {
        closed_ = true;
        app.quit();
    });
    // What a kill mid-write left: only the clock that runs sweeps it up.
    RemoveStaleTemporaries(environment.programDir);

    // A logout or shutdown: the session manager asks first and the close
    // steps run without closing; a signal closes the window properly.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.QueryEndSession(); });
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
    if (!ending_ && !IsWritableDirectory(environment.programDir))
        environment.dialogs.errorBox(nullptr, Error::format(msg::kCannotWrite, environment.programDir).what());
    if (!ending_) {
        form.show();
        // Asked for by `kuvelo --show` with no clock running: shown, whatever
        // the arrangement the first tick puts it in, as a taskbar's restore.
        if (showRequested)
            QObject::connect(form.Timer1, &Timer::timeout, &form, [&form] { BringForward(form); },
                             Qt::SingleShotConnection);
        // Once the first tick has drawn, what the start used and freed goes back.
        QObject::connect(form.Timer1, &Timer::timeout, &form, [] { ReturnFreedMemory(); },
                         Qt::SingleShotConnection);
        // Only now, for the one instance: the first tick draws, writes and installs.
        form.Timer1->setEnabled(true);
    }
    // A signal during the start (its boxes included) closes at once.
    if (!closed_) {
        if (ending_)
            form.close();
        else
            app.exec();
    }
    form_ = nullptr;
    return form.SettingsSaved() ? EXIT_SUCCESS : EXIT_FAILURE;
}

int WaitToShowStartingClock()
{
    // One that is still starting takes the lock just before it listens.
    const QDeadlineTimer deadline(kShowWaitMs);
    do {
        const int ask = int(std::clamp<qint64>(deadline.remainingTime(), 1, kShowAskMs));
        if (AskRunningClockToShow(ShowSocketFile(), ask) == ShowAnswer::Shown)
            return EXIT_SUCCESS;
        QThread::msleep(kShowRetryMs);
    } while (!deadline.hasExpired());
    std::fprintf(stderr, "kuvelo: the running Kuvelo did not answer on %s\n", qPrintable(ShowSocketFile()));
    return EXIT_FAILURE;
}

}  // namespace kuvelo
