// Kuvelo: an analogue clock drawn onto a picture, in its own window or on the desktop.
#include <QApplication>
#include <QSessionManager>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/AboutBox.h"
#include "app/CommandLine.h"
#include "app/Environment.h"
#include "app/MainWindow.h"
#include "platform/AtomicFile.h"
#include "platform/Autostart.h"
#include "platform/Error.h"
#include "platform/GraphicalSession.h"
#include "platform/ProgramDirectory.h"
#include "platform/desktop/CrashSafeDesktop.h"
#include "platform/desktop/DesktopSelection.h"
#include "platform/wake/ClockStepWatcher.h"
#include "platform/wake/SleepWatcher.h"
#include "platform/widgets/BrowserHelpViewer.h"
#include "platform/widgets/CursorBlink.h"
#include "platform/process/DisplayLoss.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/QtJapanese.h"
#include "platform/process/SingleInstance.h"
#include "platform/process/TerminationSignals.h"
#include "platform/process/Timer.h"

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
    QObject::connect(&form, &TForm1::closed, &app, &QApplication::quit);

    // Asked after the window was created, so a second start reads its settings
    // like the first and then gives way quietly.
    SingleInstance instance;
    if (!instance.anotherIsRunning()) {
        // What a kill mid-write left: only the clock that runs sweeps it up.
        RemoveStaleTemporaries(programDir);
        // A logout or shutdown: the session manager asks first and the close
        // steps run without closing; a signal closes the window properly.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                         [&form](QSessionManager&) { form.QueryEndSession(); });
        TerminationSignals termination;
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
        form.show();
        // Only now: a second start that gives way never ticks, so it draws,
        // writes and installs nothing.
        form.Timer1->setEnabled(true);
        app.exec();
    }
    return 0;
}
