#include "platform/desktop/XfceDesktop.h"

#include <QDBusContext>
#include <QDBusVariant>
#include <QMutex>

#include <gtest/gtest.h>

#include <filesystem>

#include "DesktopTestSupport.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

const QString kChannel = QStringLiteral("xfce4-desktop");

// xfconfd as far as the desktop channel goes.
class Xfconf : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.xfce.Xfconf")
public:
    QMutex mutex;
    QVariantMap properties;  // of the desktop channel

    QVariantMap snapshot()
    {
        QMutexLocker lock(&mutex);
        return properties;
    }

public slots:
    QVariantMap GetAllProperties(const QString& channel, const QString& base)
    {
        QMutexLocker lock(&mutex);
        QVariantMap found;
        if (channel == kChannel)
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                if (it.key().startsWith(base + u'/'))
                    found.insert(it.key(), it.value());
        if (found.isEmpty())
            sendErrorReply(QStringLiteral("org.xfce.Xfconf.Error.InvalidProperty"),
                           QStringLiteral("Property \"%1\" does not exist on channel \"%2\"").arg(base, channel));
        return found;
    }
    QDBusVariant GetProperty(const QString& channel, const QString& property)
    {
        QMutexLocker lock(&mutex);
        if (channel != kChannel || !properties.contains(property))
            sendErrorReply(QStringLiteral("org.xfce.Xfconf.Error.InvalidProperty"), property);
        return QDBusVariant(properties.value(property));
    }
    void SetProperty(const QString& channel, const QString& property, const QDBusVariant& value)
    {
        QMutexLocker lock(&mutex);
        if (channel == kChannel)
            properties.insert(property, value.variant());
    }
    void ResetProperty(const QString& channel, const QString& base, bool recursive)
    {
        QMutexLocker lock(&mutex);
        if (channel != kChannel)
            return;
        properties.remove(base);
        if (recursive)
            for (const QString& key : properties.keys())
                if (key.startsWith(base + u'/'))
                    properties.remove(key);
    }
};

class XfceDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    Xfconf* Serve(QVariantMap properties)
    {
        auto* xfconf = new Xfconf;
        xfconf->properties = std::move(properties);
        bus.serve(xfconf, QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"));
        return xfconf;
    }

    test::BusWithService bus;
    test::Scratch scratch;
    const std::string bitmap = scratch.programDir() + "Kuvelo.bmp";
    const QString alternateA = QString::fromStdString(scratch.programDir() + "Kuvelo-a.bmp");

    void SetUp() override { test::WriteFile(bitmap, "BM"); }
};

TEST_F(XfceDesktopTest, SetsEveryLastImageAndRestoresThem)
{
    const QString monitor = QStringLiteral("/backdrop/screen0/monitorHDMI-1");
    const QVariantMap startup{
        {monitor + QStringLiteral("/workspace0/last-image"), QStringLiteral("/home/u/it's a \"sea\".jpg")},
        {monitor + QStringLiteral("/workspace1/last-image"), QStringLiteral("/home/u/森.png")},
        {QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/last-image"), QStringLiteral("/x/y.png")},
        {monitor + QStringLiteral("/workspace0/image-style"), 5},
        {QStringLiteral("/desktop-icons/style"), 2},
    };
    Xfconf* xfconf = Serve(startup);
    XfceDesktop desktop(bus.client(), [] { return QStringList{QStringLiteral("unused")}; });
    const std::string record = desktop.currentWallpaper();

    desktop.install(bitmap);
    QVariantMap expected = startup;
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (it.key().endsWith(QLatin1String("/last-image")))
            it.value() = alternateA;
    EXPECT_EQ(xfconf->snapshot(), expected);

    desktop.restore(record);
    EXPECT_EQ(xfconf->snapshot(), startup);
    EXPECT_FALSE(fs::exists(alternateA.toStdString()));
}

TEST_F(XfceDesktopTest, CreatesOnePerMonitorWhereNoneExistsAndRemovesThemOnRestore)
{
    const QVariantMap startup{{QStringLiteral("/desktop-icons/style"), 2}};
    Xfconf* xfconf = Serve(startup);
    XfceDesktop desktop(bus.client(), [] { return QStringList{QStringLiteral("eDP-1"), QStringLiteral("HDMI-2")}; });
    const std::string record = desktop.currentWallpaper();
    ASSERT_FALSE(record.empty());

    desktop.install(bitmap);
    QVariantMap expected = startup;
    expected.insert(QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/last-image"), alternateA);
    expected.insert(QStringLiteral("/backdrop/screen0/monitorHDMI-2/workspace0/last-image"), alternateA);
    EXPECT_EQ(xfconf->snapshot(), expected);

    desktop.restore(record);
    EXPECT_EQ(xfconf->snapshot(), startup);
}

TEST_F(XfceDesktopTest, NoXfconfDoesNothing)
{
    XfceDesktop desktop(bus.client(), [] { return QStringList{QStringLiteral("eDP-1")}; });
    EXPECT_EQ(desktop.currentWallpaper(), "");
    desktop.install(bitmap);
    desktop.restore("");
    EXPECT_FALSE(fs::exists(alternateA.toStdString()));
}

}  // namespace
}  // namespace kuvelo

#include "XfceDesktopTest.moc"
