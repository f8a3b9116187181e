#include "app/Start.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
#include "platform/desktop/DesktopSelection.h"
#include "platform/desktop/DesktopThread.h"
#include "platform/widgets/BrowserHelpViewer.h"
#include "platform/widgets/IconStyle.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/QtJapanese.h"

namespace kuvelo {

namespace {

// The longest the close waits for the desktop (the minute's job that may
// still run, then the giving back), so that a logout is never kept waiting
// for long: past it, the crash record gives the wallpaper back at the next start.
constexpr int kEndMs = 7000;

}  // namespace

StartRequest AnswerWithoutWindow(int argc, char* argv[])
{
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    if (IsShowRequest(words)) {
        // The way back from the wallpaper where no taskbar offers one; with
        // no clock running, the user who asked to see it gets one started.
        switch (AskRunningClockToShow()) {
        case ShowAnswer::Shown:
            return {EXIT_SUCCESS};
        case ShowAnswer::NoAnswer:
            std::fprintf(stderr, "kuvelo: the running Kuvelo did not answer on %s\n", qPrintable(ShowSocketFile()));
            return {EXIT_FAILURE};
        case ShowAnswer::NotASocket:
            std::fprintf(stderr, "kuvelo: %s\n", NotASocketMessage(ShowSocketFile()).c_str());
            return {EXIT_FAILURE};
        case ShowAnswer::NoneRunning:
            return {std::nullopt, true};
        }
    }
    if (IsCommandLine(words))
        return {RunCommandLine(argc, argv)};
    return {};
}

std::unique_ptr<QApplication> StartQt(int& argc, char* argv[])
{
    const SessionChoice session = ChooseSession(SessionEnvironment::fromSystem(argc, argv));
    if (!session.reachable) {
        std::fprintf(stderr, "%s\n", kNoGraphicalSession);
        return nullptr;
    }
    if (!session.qtPlatform.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(session.qtPlatform));
    // The window's pixels go to the X server in the request, not through
    // shared memory: before each repaint into a shared image Qt waits for the
    // server with a round trip, which woke two threads more every minute
    // for a repaint of a few kilobytes. Where the user has chosen, that stands.
    const bool ownShm = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (ownShm)
        qputenv("QT_XCB_NO_MITSHM", "1");
    auto app = std::make_unique<QApplication>(argc, argv);
    // Read by now; the programs Kuvelo starts (the help's browser) choose their own.
    if (!session.qtPlatform.empty())
        qunsetenv("QT_QPA_PLATFORM");
    if (ownShm)
        qunsetenv("QT_XCB_NO_MITSHM");
    // The check's connection goes with session, now that Qt holds its own.

    // No display name: Qt would add it to every other window's title.
    QApplication::setApplicationName(QStringLiteral("Kuvelo"));
    // The desktop entry's name: Wayland's app id, by which a shell finds the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kuvelo.Kuvelo"));
    InstallQtJapanese(*app);
    QApplication::setStyle(new IconStyle);  // the application owns it
    QApplication::setQuitOnLastWindowClosed(false);
    return app;
}

int RunClock(QApplication& app, bool showRequested)
{
    QtDialogs dialogs;
    Program program(dialogs);
    if (!program.takeInstanceLock())
        return showRequested ? WaitToShowStartingClock() : EXIT_SUCCESS;
    // Said before the rest: the clock would run with no way back from the desktop.
    if (!program.showProblem().empty())
        dialogs.errorBox(nullptr, program.showProblem());

    // An installed copy keeps each user's settings in their data home and
    // starts them off with the sample themes.
    const std::optional<ProgramDirs> dirs = ProgramDirsOfThisRun();
    if (!dirs) {
        std::fputs(kNoProgramFolderMessage, stderr);
        return EXIT_FAILURE;
    }
    const auto& [sharedDataDir, programDir] = *dirs;
    const std::string startingProblem = ProvideStartingFiles(programDir, sharedDataDir);

    // A clock that a dead run left up is dealt with on the desktop's thread
    // while the window is made.
    const DesktopChoice desktopChoice = ChooseDesktopKind(DesktopContext::fromSystem());
    DesktopThread desktop([desktopChoice] { return MakeDesktop(desktopChoice); }, programDir);
    // In a box, as the folder's other problems are: started from a menu,
    // Kuvelo has no terminal to say it in.
    if (!startingProblem.empty())
        dialogs.errorBox(nullptr, startingProblem);
    if (const std::string problem = DesktopPathProblem(desktopChoice.kind, programDir); !problem.empty())
        dialogs.errorBox(nullptr, problem);

    SystemLocalTime localTime;
    BrowserHelpViewer help(sharedDataDir + "Kuvelo.html");
    Environment environment{programDir, localTime, desktop, dialogs, help, AutostartEntryFile(),
                            ExecutableFile().value_or(std::string())};
    TForm1 form(environment);
    // Parented, so it stays above the clock when the clock is on top.
    TAboutBox aboutBox(&form);
    form.AboutBox = &aboutBox;
    // A clock a dead run left up shows the wrong time: down at once, unless
    // this run's first tick puts its own clock there.
    if (!form.ClockGoesUpAtStart())
        desktop.giveBackLeftClock();
    const int status = program.run(app, form, environment, showRequested);
    // The wallpaper goes back within a bounded time; a desktop that does not
    // answer in it is left as it is, and the process ends without it.
    if (!desktop.end(QDeadlineTimer(kEndMs))) {
        std::fputs("kuvelo: the desktop did not answer in time; ending without it\n", stderr);
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

int EndBeforeQtTeardown(int status)
{
    // Qt 6.4's Wayland client can wait for good in its own teardown: its
    // event thread waits for a read that never comes, and the display's
    // destructor waits for that thread, so a closed clock would stay as a
    // process holding the instance lock.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

}  // namespace kuvelo
