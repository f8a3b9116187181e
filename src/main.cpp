// Kuvelo: an analogue clock drawn onto a picture, in its own window or on the desktop.
#include <QApplication>
#include <QSessionManager>
#include <QThread>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/AboutBox.h"
#include "app/BringForward.h"
#include "app/CommandLine.h"
#include "app/Environment.h"
#include "app/window/MainWindow.h"
#include "platform/AtomicFile.h"
#include "platform/Autostart.h"
#include "platform/Error.h"
#include "platform/GraphicalSession.h"
#include "platform/ProgramDirectory.h"
#include "platform/ShowRequest.h"
#include "platform/desktop/CrashSafeDesktop.h"
#include "platform/desktop/DesktopSelection.h"
#include "platform/wake/ClockStepWatcher.h"
#include "platform/wake/SleepWatcher.h"
#include "platform/widgets/BrowserHelpViewer.h"
#include "platform/widgets/CursorBlink.h"
#include "platform/widgets/DisplayLoss.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/QtJapanese.h"
#include "platform/widgets/SingleInstance.h"
#include "platform/widgets/TerminationSignals.h"
#include "platform/widgets/Timer.h"

using namespace kuvelo;

namespace {

// The display server for the window, chosen before Qt starts (Qt aborts
// where it finds none); nullopt, said on stderr, where there is none.
std::optional<SessionChoice> ChooseGraphicalSession(int argc, char* argv[])
{
    const SessionChoice session = ChooseSession(SessionEnvironment::fromSystem(argc, argv));
    if (!session.reachable) {
        std::fprintf(stderr, "%s\n", kNoGraphicalSession);
        return std::nullopt;
    }
    return session;
}

// Asks the clock that holds the lock but may not listen yet, for a while.
int WaitToShowStartingClock()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (AskRunningClockToShow() == ShowAnswer::Shown)
            return 0;
        QThread::msleep(100);
    }
    std::fprintf(stderr, "kuvelo: the running Kuvelo did not answer on %s\n", qPrintable(ShowSocketFile()));
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    const bool showRequest = IsShowRequest(words);
    if (showRequest) {
        // The way back from the wallpaper where no taskbar offers one; with
        // no clock running, the user who asked to see it gets one started.
        const ShowAnswer answer = AskRunningClockToShow();
        if (answer == ShowAnswer::Shown)
            return 0;
        if (answer == ShowAnswer::NoAnswer) {
            std::fprintf(stderr, "kuvelo: the running Kuvelo did not answer on %s\n",
                         qPrintable(ShowSocketFile()));
            return 1;
        }
    } else if (IsCommandLine(words)) {
        return RunCommandLine(argc, argv);
    }

    const std::optional<SessionChoice> session = ChooseGraphicalSession(argc, argv);
    if (!session)
        return 1;
    if (!session->qtPlatform.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(session->qtPlatform));
    // The window's pixels go to the X server in the request, not through
    // shared memory: before each repaint into a shared image Qt waits for the
    // server with a round trip, which woke two threads more every minute
    // for a repaint of a few kilobytes. Where the user has chosen, that stands.
    const bool ownShm = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (ownShm)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    // Read by now; the programs Kuvelo starts (the help's browser) choose their own.
    if (!session->qtPlatform.empty())
        qunsetenv("QT_QPA_PLATFORM");
    if (ownShm)
        qunsetenv("QT_XCB_NO_MITSHM");
    // No display name: Qt would add it to every other window's title.
    QApplication::setApplicationName(QStringLiteral("Kuvelo"));
    // The desktop entry's name: Wayland's app id, by which a shell finds the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kuvelo.Kuvelo"));
    InstallQtJapanese(app);
    QApplication::setQuitOnLastWindowClosed(false);

    // An installed copy keeps each user's settings in their data home and
    // starts them off with the sample themes.
    const std::optional<ProgramDirs> dirs = ProgramDirsOfThisRun();
    if (!dirs) {
        std::fputs(kNoProgramFolderMessage, stderr);
        return 1;
    }
    const auto& [sharedDataDir, programDir] = *dirs;
    ProvideStartingFiles(programDir, sharedDataDir);
    SystemLocalTime localTime;
    const DesktopChoice desktopChoice = ChooseDesktopKind(DesktopContext::fromSystem());
    CrashSafeDesktop desktop(MakeDesktop(desktopChoice), programDir);
    QtDialogs dialogs;
    BrowserHelpViewer help(sharedDataDir + "Kuvelo.html");
    Environment environment{programDir, localTime, desktop, dialogs, help, AutostartEntryFile(),
                            ExecutableFile().value_or(std::string())};

    // Caught before the window is built: a logout during a long start (a
    // list of many themes) closes the window once it stands, as at any time.
    TerminationSignals termination;
    TForm1 form(environment);
    // Parented, so it stays above the clock when the clock is on top.
    TAboutBox aboutBox(&form);
    form.AboutBox = &aboutBox;
    QObject::connect(&form, &TForm1::closed, &app, &QApplication::quit);

    // Asked after the window was created, so a second start reads its settings
    // like the first and then gives way quietly.
    SingleInstance instance;
    if (!instance.anotherIsRunning()) {
        // A later `kuvelo --show` brings the window forward.
        ShowListener showListener;
        QObject::connect(&showListener, &ShowListener::showRequested, &form, [&form] { BringForward(form); });
        // What a kill mid-write left: only the clock that runs sweeps it up.
        RemoveStaleTemporaries(programDir);
        // A clock a dead run left up shows the wrong time: down at once,
        // unless this run's first tick puts its own clock there.
        if (!form.ClockGoesUpAtStart())
            desktop.giveBackLeftClock();
        // A logout or shutdown: the session manager asks first and the close
        // steps run without closing; a signal closes the window properly.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                         [&form](QSessionManager&) { form.QueryEndSession(); });
        QObject::connect(&termination, &TerminationSignals::received, &form, [&form] { form.close(); });
        CursorBlink blink;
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
        if (!IsWritableDirectory(programDir))
            dialogs.errorBox(nullptr, Error::format(msg::kCannotWrite, programDir).what());
        // In the box, as the folder's other problems are: started from a
        // menu, Kuvelo has no terminal to say it in.
        if (const std::string problem = DesktopPathProblem(desktopChoice.kind, programDir); !problem.empty())
            dialogs.errorBox(nullptr, problem);
        form.show();
        // Only now: a second start that gives way never ticks, so it draws,
        // writes and installs nothing.
        form.Timer1->setEnabled(true);
        app.exec();
    } else if (showRequest) {
        // One that is still starting takes the lock just before it listens.
        return WaitToShowStartingClock();
    }
    return 0;
}
