#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/prctl.h>

#include "MachineDeadline.h"
#include "TestFiles.h"

namespace kuvelo::test {

// A directory name that breaks anything that goes through a shell or
// unescaped text: quotes, an apostrophe, a command substitution, a newline,
// spaces and non-ASCII letters.
inline const char* const kHostileName = "it's \"q\" $(touch pwned) a\nb 時計 ü";

// QtDBus and QProcess want an application object; gtest_main makes none.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "kuvelo-desktop-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Ends a process the test started: politely, and by force when it does not go.
inline void Stop(QProcess& process)
{
    const int kWaitMs = MachineDeadlineMs(5000);
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(kWaitMs)) {
        process.kill();
        process.waitForFinished(kWaitMs);
    }
}

// Has the component end with the test process: a test that dies (an abort,
// a crash) would otherwise leave its X server and desktop running for good.
// A component that changes its user (setpriv) drops this on the way.
inline void EndsWithTheTest(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// A picture whose every pixel differs from its neighbours, so that any
// scaling or shift of it shows.
inline QImage PatternPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
    return picture;
}

// A clock picture of two colours, so that a clock blown up or cut shows.
inline QImage TwoColourClock()
{
    QImage clock(128, 128, QImage::Format_RGB32);
    clock.fill(qRgb(0xff, 0xff, 0xff));
    for (int y = 0; y < clock.height(); ++y)
        for (int x = 0; x < clock.width() / 2; ++x)
            clock.setPixel(x, y, qRgb(0xc0, 0x20, 0x20));
    return clock;
}

// A scratch directory with a hostile subdirectory for the program's files.
class Scratch {
public:
    Scratch()
    {
        EXPECT_TRUE(root_.isValid());
        EXPECT_TRUE(QDir(root_.path()).mkpath(QString::fromUtf8(kHostileName)));
    }
    std::string path() const { return root_.path().toStdString(); }
    // The hostile program directory, ending with '/'.
    std::string programDir() const { return path() + "/" + kHostileName + "/"; }

private:
    QTemporaryDir root_;
};

// A folder named by bytes that need not be UTF-8, made now and removed
// afterwards with all it holds (QTemporaryDir cannot remove a name Qt cannot
// decode).
struct BytesFolder {
    explicit BytesFolder(std::string name) : path(std::move(name)) { std::filesystem::create_directories(path); }
    ~BytesFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BytesFolder(const BytesFolder&) = delete;
    BytesFolder& operator=(const BytesFolder&) = delete;
    std::string path;  // ends with '/'
};

// A session bus of the test's own. Its configuration names no service
// directory, so nothing is ever activated on it: a component the test needs
// is started by the test, and a real service installed on the machine (with
// the real user's settings behind it) is never reached.
// dbus-daemon's arguments for a bus of the test's own, listening in
// socketDir: no service directories, so nothing is activated on it.
inline QStringList PrivateBusArguments(const QString& socketDir)
{
    return {QStringLiteral("--config-file=" KUVELO_PRIVATE_BUS_CONF),
            QStringLiteral("--address=unix:dir=") + socketDir, QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")};
}

class PrivateBus {
public:
    PrivateBus()
    {
        EndsWithTheTest(daemon_);
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments(PrivateBusArguments(dir_.path()));
        daemon_.start();
        if (daemon_.waitForStarted(MachineDeadlineMs(5000)))
            while (!daemon_.canReadLine() && daemon_.waitForReadyRead(MachineDeadlineMs(5000))) {
            }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished(MachineDeadlineMs(5000));
    }
    QString address() const { return address_; }
    qint64 pid() const { return daemon_.processId(); }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// A private bus with a stand-in desktop service. The service runs on a thread
// and a connection of its own, so Kuvelo's blocking calls travel over the bus
// as they do to the real desktop.
class BusWithService {
public:
    ~BusWithService()
    {
        for (const QString& name : connections_)
            QDBusConnection::disconnectFromBus(name);
        thread_.quit();
        thread_.wait();
        service_.reset();
    }

    // Takes the service object; its slots answer on serviceName at path.
    void serve(QObject* service, const QString& serviceName, const QString& path)
    {
        service_.reset(service);
        service->moveToThread(&thread_);
        thread_.start();
        QDBusConnection bus = connect();
        ASSERT_TRUE(bus.isConnected()) << bus_.address().toStdString();
        ASSERT_TRUE(bus.registerObject(path, service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(serviceName));
    }

    // A connection of Kuvelo's own to the bus.
    QDBusConnection client() { return connect(); }

private:
    QDBusConnection connect()
    {
        // Names are unique in the process: a name in use would give back an
        // earlier test's connection, to an earlier bus.
        static int count = 0;
        const QString name = QStringLiteral("kuvelo-test-%1").arg(++count);
        connections_ << name;
        return QDBusConnection::connectToBus(bus_.address(), name);
    }

    PrivateBus bus_;
    QThread thread_;
    std::unique_ptr<QObject> service_;
    QStringList connections_;
};

}  // namespace kuvelo::test
