// Kuvelo: an analogue clock drawn onto a picture, in its own window or on the desktop.
#include <QApplication>
#include <QThread>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/AboutBox.h"
#include "app/CommandLine.h"
#include "app/Environment.h"
#include "app/Program.h"
#include "app/window/MainWindow.h"
#include "platform/Autostart.h"
#include "platform/GraphicalSession.h"
#include "platform/ProgramDirectory.h"
#include "platform/ShowRequest.h"
#include "platform/desktop/CrashSafeDesktop.h"
#include "platform/desktop/DesktopSelection.h"
#include "platform/widgets/BrowserHelpViewer.h"
#include "platform/widgets/IconStyle.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/QtJapanese.h"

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

void SayNoAnswer()
{
    std::fprintf(stderr, "kuvelo: the running Kuvelo did not answer on %s\n", qPrintable(ShowSocketFile()));
}

// Asks the clock that holds the lock but may not listen yet, for a while.
int WaitToShowStartingClock()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (AskRunningClockToShow() == ShowAnswer::Shown)
            return 0;
        QThread::msleep(100);
    }
    SayNoAnswer();
    return 1;
}

// Qt 6.4's Wayland client can wait for good in its own teardown: its event
// thread waits for a read that never comes, and the display's destructor
// waits for that thread, so a closed clock would stay as a process holding
// the instance lock. Declared after the application and before the rest, this
// ends the process once the rest has ended, before the application's teardown.
struct EndBeforeWaylandTeardown {
    ~EndBeforeWaylandTeardown()
    {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            return;
        std::fflush(nullptr);
        std::_Exit(EXIT_SUCCESS);
    }
};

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
            SayNoAnswer();
            return 1;
        }
    } else if (IsCommandLine(words)) {
        return RunCommandLine(argc, argv);
    }

    std::optional<SessionChoice> session = ChooseGraphicalSession(argc, argv);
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
    // Qt holds its own connection now.
    session->keptConnections.reset();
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
    QApplication::setStyle(new IconStyle);  // the application owns it
    QApplication::setQuitOnLastWindowClosed(false);

    // An installed copy keeps each user's settings in their data home and
    // starts them off with the sample themes.
    const std::optional<ProgramDirs> dirs = ProgramDirsOfThisRun();
    if (!dirs) {
        std::fputs(kNoProgramFolderMessage, stderr);
        return 1;
    }
    const auto& [sharedDataDir, programDir] = *dirs;
    // Every way out from here ends with status 0.
    EndBeforeWaylandTeardown endBeforeQt;
    const std::string startingProblem = ProvideStartingFiles(programDir, sharedDataDir);
    SystemLocalTime localTime;
    const DesktopChoice desktopChoice = ChooseDesktopKind(DesktopContext::fromSystem());
    CrashSafeDesktop desktop(MakeDesktop(desktopChoice), programDir);
    QtDialogs dialogs;
    if (!startingProblem.empty())
        dialogs.errorBox(nullptr, startingProblem);
    BrowserHelpViewer help(sharedDataDir + "Kuvelo.html");
    Environment environment{programDir, localTime, desktop, dialogs, help, AutostartEntryFile(),
                            ExecutableFile().value_or(std::string())};

    Program program;
    TForm1 form(environment);
    // Parented, so it stays above the clock when the clock is on top.
    TAboutBox aboutBox(&form);
    form.AboutBox = &aboutBox;

    if (!program.takeInstanceLock())
        // One that is still starting takes the lock just before it listens.
        return showRequest ? WaitToShowStartingClock() : 0;
    // A clock a dead run left up shows the wrong time: down at once, unless
    // this run's first tick puts its own clock there.
    if (!form.ClockGoesUpAtStart())
        desktop.giveBackLeftClock();
    // In a box, as the folder's other problems are: started from a menu,
    // Kuvelo has no terminal to say it in.
    if (const std::string problem = DesktopPathProblem(desktopChoice.kind, programDir); !problem.empty())
        dialogs.errorBox(nullptr, problem);
    if (!desktop.recoveryProblem().empty())
        dialogs.errorBox(nullptr, desktop.recoveryProblem());
    return program.run(app, form, environment);
}
