// Kuvelo: an analogue clock drawn onto a picture, in its own window or on the desktop.
#include <QApplication>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/AboutBox.h"
#include "app/CommandLine.h"
#include "app/Environment.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "platform/Autostart.h"
#include "platform/GraphicalSession.h"
#include "platform/ProgramDirectory.h"
#include "platform/desktop/CrashSafeDesktop.h"
#include "platform/desktop/DesktopSelection.h"
#include "platform/widgets/BrowserHelpViewer.h"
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
    if (IsCommandLine({argv + std::min(argc, 1), argv + argc}))
        return RunCommandLine(argc, argv);

    std::optional<SessionChoice> session = ChooseGraphicalSession(argc, argv);
    if (!session)
        return 1;
    if (!session->qtPlatform.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(session->qtPlatform));
    QApplication app(argc, argv);
    // Qt holds its own connection now.
    session->keptConnections.reset();
    // Read by now; the programs Kuvelo starts (the help's browser) choose their own.
    if (!session->qtPlatform.empty())
        qunsetenv("QT_QPA_PLATFORM");
    // No display name: Qt would add it to every other window's title.
    QApplication::setApplicationName(QStringLiteral("Kuvelo"));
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
    // Every way out from here ends with status 0.
    EndBeforeWaylandTeardown endBeforeQt;
    ProvideStartingFiles(programDir, sharedDataDir);
    SystemLocalTime localTime;
    CrashSafeDesktop desktop(ChooseDesktop(DesktopContext::fromSystem()), programDir);
    QtDialogs dialogs;
    BrowserHelpViewer help(sharedDataDir + "Kuvelo.html");
    Environment environment{programDir, localTime, desktop, dialogs, help, AutostartEntryFile(),
                            ExecutableFile().value_or(std::string())};

    TForm1 form(environment);
    // Parented, so it stays above the clock when the clock is on top.
    TAboutBox aboutBox(&form);
    form.AboutBox = &aboutBox;

    Program program(form);
    if (program.anotherIsRunning())
        return 0;
    return program.run(app, environment);
}
