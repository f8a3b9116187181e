// Kuvelo: an analogue clock drawn onto a picture, in its own window or on the desktop.
#include <QApplication>
#include <QFileInfo>

#include "app/Environment.h"
#include "app/MainWindow.h"
#include "platform/widgets/BrowserHelpViewer.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/SingleInstance.h"

using namespace kuvelo;

namespace {

std::string ProgramDirectory()
{
    std::string dir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kuvelo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kuvelo"));
    QApplication::setQuitOnLastWindowClosed(false);

    const std::string programDir = ProgramDirectory();
    SystemLocalTime localTime;
    NoDesktop desktop;
    QtDialogs dialogs;
    BrowserHelpViewer help(QString::fromStdString(programDir) + QStringLiteral("Kuvelo.html"));
    Environment environment{programDir, localTime, desktop, dialogs, help};

    TForm1 form(environment);
    QObject::connect(&form, &TForm1::closed, &app, &QApplication::quit);

    // Asked after the window was created, so a second start reads its settings
    // like the first and then gives way quietly.
    SingleInstance instance;
    if (!instance.anotherIsRunning()) {
        form.show();
        app.exec();
    }
    return 0;
}
