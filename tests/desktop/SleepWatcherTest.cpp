// Waking from suspend, told by a stand-in logind on a private system bus.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "DesktopTestSupport.h"
#include "platform/wake/SleepWatcher.h"

using namespace kuvelo;

namespace {

TEST(SleepWatcher, ReportsTheWakeAndNotTheSleep)
{
    test::EnsureApplication();
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // The watcher's system bus is this private one.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());

    QDBusConnection logind = QDBusConnection::connectToBus(bus.address(), QStringLiteral("stand-in-logind"));
    ASSERT_TRUE(logind.isConnected());
    // A D-Bus match that names this service as sender passes only signals from the connection
    // owning the name, so it is claimed before the watcher exists.
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    SleepWatcher watcher;
    int wakes = 0;
    QEventLoop loop;
    QObject::connect(&watcher, &SleepWatcher::woke, [&] {
        ++wakes;
        loop.quit();
    });
    const auto emitPrepareForSleep = [&](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(logind.send(signal));
    };

    // PrepareForSleep carries true just before the suspend and false after the resume, so this
    // pair is one whole sleep.
    emitPrepareForSleep(true);
    emitPrepareForSleep(false);
    QElapsedTimer waited;
    waited.start();
    // Ends the loop after two seconds when no wake comes, so the test fails on a count of 0 and
    // does not hang.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(wakes, 1) << "going to sleep is not a wake";
    EXPECT_LT(waited.elapsed(), 200) << "the wake arrives at once";
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-logind"));
}

}  // namespace
