// The Plasma backend against a real plasmashell (5 on Debian 12, 6 on Debian
// 13) on an Xvfb of its own, with a private bus and a scratch home.
#include "platform/desktop/CrashSafeDesktop.h"
#include "platform/desktop/PlasmaDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "DesktopTestSupport.h"
#include "MachineDeadline.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

// Bounds one blocking wait: a D-Bus call, a process start or a read. Such a wait inside a polling
// loop can run past the loop's own deadline.
const int kWaitMs = kuvelo::test::MachineDeadlineMs(5000);
// plasmashell takes some seconds to start under software rendering.
const int kShellStartMs = kuvelo::test::MachineDeadlineMs(40000);
// The size Xvfb is started with. Screenshot checks the length of its data against it, and the
// tests work out the centre from it, so all of them follow a change made here.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The panel along the bottom shows the time; only the desktop above it is compared.
constexpr int kDesktopHeight = 480;

// Xvfb, a private bus, the activity manager and plasmashell, all in a scratch
// home, ended in the reverse order by their ids.
class PlasmaSession {
public:
    explicit PlasmaSession(const std::string& root) : root_(root)
    {
        for (QProcess* process : {&x_, &bus_, &activities_, &shell_})
            test::EndsWithTheTest(*process);
        for (const char* dir : {"/home/.config", "/home/.local/share", "/home/.cache", "/run"})
            fs::create_directories(root_ + dir);
        fs::permissions(root_ + "/run", fs::perms::owner_all);
        StartX();
        StartBus();
        if (display_.empty() || address_.isEmpty())
            return;
        QProcessEnvironment environment = Environment();
        activities_.setProcessEnvironment(environment);
        activities_.setStandardOutputFile(QString::fromStdString(root_ + "/activities.log"));
        activities_.setStandardErrorFile(QString::fromStdString(root_ + "/activities.log"));
        activities_.start(QStringLiteral("/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd"), {});
        shell_.setProcessEnvironment(environment);
        shell_.setStandardOutputFile(QString::fromStdString(root_ + "/plasmashell.log"));
        shell_.setStandardErrorFile(QString::fromStdString(root_ + "/plasmashell.log"));
        // Waits for the activity manager, as a session starts it first.
        const QDeadlineTimer deadline(kShellStartMs);
        while (!HasName(QStringLiteral("org.kde.ActivityManager")) && !deadline.hasExpired())
            QThread::msleep(50);
        shell_.start(QStringLiteral("plasmashell"), {QStringLiteral("--no-respawn")});
        while (!HasName(QStringLiteral("org.kde.plasmashell")) && !deadline.hasExpired())
            QThread::msleep(100);
        // Up once the default wallpaper is drawn.
        while (!deadline.hasExpired() && Screenshot().pixel(5, 5) == qRgb(0, 0, 0))
            QThread::msleep(200);
        ready_ = !deadline.hasExpired();
    }

    ~PlasmaSession()
    {
        // The shell and the activity manager are stopped while the bus and the display they are
        // connected to still exist.
        test::Stop(shell_);
        test::Stop(activities_);
        test::Stop(bus_);
        test::Stop(x_);
    }

    bool ready() const { return ready_; }
    int major() const
    {
        QProcess version;
        version.setProcessEnvironment(Environment());  // it wants its display
        version.start(QStringLiteral("plasmashell"), {QStringLiteral("--version")});
        version.waitForFinished(kWaitMs);
        const QByteArray words = version.readAllStandardOutput().trimmed();
        return words.mid(words.lastIndexOf(' ') + 1).split('.').value(0).toInt();
    }
    // The colour Plasma shows around a picture it centres, where the user
    // never chose one: black up to Plasma 5, white from Plasma 6 on.
    static QRgb DefaultField(int major) { return major >= 6 ? qRgb(0xff, 0xff, 0xff) : qRgb(0, 0, 0); }
    // The configuration as Plasma writes it back: Plasma 6 writes every
    // colour it is given as "r,g,b", whatever spelling the file had.
    static QByteArray AsWrittenBack(QByteArray config, int major)
    {
        if (major < 6)
            return config;
        const QRegularExpression hex(QStringLiteral("\\nColor=#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})\\n"));
        QString text = QString::fromUtf8(config);
        for (QRegularExpressionMatch m = hex.match(text); m.hasMatch(); m = hex.match(text))
            text.replace(m.capturedStart(), m.capturedLength(),
                         QStringLiteral("\nColor=%1,%2,%3\n").arg(m.captured(1).toInt(nullptr, 16))
                             .arg(m.captured(2).toInt(nullptr, 16)).arg(m.captured(3).toInt(nullptr, 16)));
        return text.toUtf8();
    }
    qint64 shellPid() const { return shell_.processId(); }
    std::string log() const { return root_ + "/plasmashell.log"; }
    QDBusConnection bus()
    {
        return QDBusConnection::connectToBus(address_, QStringLiteral("kuvelo-plasma-%1").arg(++connections_));
    }
    std::string configFile() const { return root_ + "/home/.config/plasma-org.kde.plasma.desktop-appletsrc"; }

    // Runs a script in the shell as a user's change would come, apart from PlasmaDesktop. An
    // answer means the script has run, but drawing and saving follow later, so callers go on to
    // poll with ScreenshotWhen or ConfigWhen.
    QString Script(const QString& script)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell"),
            QStringLiteral("evaluateScript"));
        call.setArguments({script});
        const QDBusMessage reply = bus().call(call, QDBus::Block, kWaitMs);
        // Without arguments in the reply its error message is returned, so the caller sees some
        // text in either case.
        return reply.arguments().isEmpty() ? reply.errorMessage() : reply.arguments().constFirst().toString();
    }

    QImage Screenshot() const
    {
        // A connection for each shot, so the method keeps no state and can be const. xcb_connect
        // returns an object even when it fails, which is why the disconnect below is not
        // conditional.
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        QImage shot;
        if (xcb_connection_has_error(c) == 0) {
            // The root window of the first screen; StartX sets up just screen 0.
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            xcb_get_image_reply_t* reply = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, kWidth, kHeight, ~0u), nullptr);
            // At depth 24 a pixel takes four bytes, so a full shot is 800 * 600 * 4 = 1920000
            // bytes. A missing reply or any other length leaves the image null instead of copying
            // past the end.
            if (reply && xcb_get_image_data_length(reply) == kWidth * kHeight * 4) {
                shot = QImage(kWidth, kHeight, QImage::Format_RGB32);
                // One copy is enough because both sides have rows of 3200 bytes without padding.
                // The image owns its pixels, so the reply can be freed afterwards.
                std::memcpy(shot.bits(), xcb_get_image_data(reply), std::size_t(kWidth) * kHeight * 4);
            }
            // The caller owns the reply from xcb and releases it with free, which also accepts the
            // null of a failed request.
            std::free(reply);
        }
        xcb_disconnect(c);
        return shot;
    }

    // Looks every 100 ms until done accepts a shot. At the deadline the last shot is returned as
    // it is, with no sign that done never held, so callers have to test the returned image again.
    QImage ScreenshotWhen(const std::function<bool(const QImage&)>& done, int timeout = kuvelo::test::MachineDeadlineMs(15000)) const
    {
        const QDeadlineTimer deadline(timeout);
        QImage shot;
        do {
            shot = Screenshot();
            // A failed shot is null and is not shown to done, so the conditions need not handle
            // that case. The returned image can still be null.
            if (!shot.isNull() && done(shot))
                break;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return shot;
    }

    // The desktop once it stands still: Plasma shows its colour first and
    // draws the wallpaper's picture over it a moment later.
    QImage StillScreenshot() const
    {
        QImage last;
        int same = 0;
        return ScreenshotWhen([&](const QImage& shot) {
            // Counts how often a shot equals the one before it. For the shots A, B, B, B, B the
            // count runs 0, 0, 1, 2, 3 and the fifth ends the wait, so the screen has stood still
            // for about 300 ms.
            same = shot == last ? same + 1 : 0;
            last = shot;
            return same >= 3;
        });
    }

    // The configuration file once it holds what done wants (Plasma writes it
    // a moment after a change), or as it is at the deadline.
    QByteArray ConfigWhen(const std::function<bool(const QByteArray&)>& done) const
    {
        const QDeadlineTimer deadline(kuvelo::test::MachineDeadlineMs(15000));
        QByteArray config;
        // Reads the file at least once. As with ScreenshotWhen, a return does not prove that done
        // held, so callers check the text again.
        do {
            config = QByteArray::fromStdString(test::ReadFile(configFile()));
            if (done(config))
                break;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return config;
    }

    // The configuration once Plasma has finished writing it: after a change
    // it also writes its panel's applets, a moment later.
    QByteArray StillConfig() const
    {
        QByteArray last;
        int same = 0;
        return ConfigWhen([&](const QByteArray& config) {
            same = config == last ? same + 1 : 0;
            last = config;
            return same >= 10;
        });
    }

private:
    QProcessEnvironment Environment() const
    {
        // Starts out empty instead of from the test's own environment, so the user's settings,
        // display and bus do not reach the shell. Whatever the shell needs has to be listed here.
        QProcessEnvironment environment;
        const QString home = QString::fromStdString(root_ + "/home");
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + "/.local/share");
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + "/.cache");
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(root_ + "/run"));
        // Filled in by StartX, as the bus address below is by StartBus. Called before them, this
        // would give the processes empty values.
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display_));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Together with the Qt Quick setting below, keeps drawing off graphics hardware, which
        // Xvfb does not offer.
        environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        return environment;
    }

    void StartX()
    {
        // With -displayfd the server picks a free display number itself and writes it to
        // descriptor 1, its standard output. Sessions running side by side therefore do not
        // compete for a fixed number.
        x_.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
        // The empty body is intended: waitForReadyRead does the work, and the loop ends with a
        // full line or a wait that brings nothing.
        if (x_.waitForStarted(kWaitMs))
            while (!x_.canReadLine() && x_.waitForReadyRead(kWaitMs)) {
            }
        // A line reading 7 becomes the display :7. If nothing came, display_ stays empty and the
        // constructor stops there.
        const QByteArray number = x_.readLine().trimmed();
        if (!number.isEmpty())
            display_ = ":" + number.toStdString();
    }

    // Its own configuration: no service directories, so nothing is started
    // on the bus that this session did not start itself.
    void StartBus()
    {
        // The daemon's first line of output is taken as its address, read in the same way as the
        // display number. An empty line makes the constructor give up.
        bus_.start(QStringLiteral("dbus-daemon"), test::PrivateBusArguments(QString::fromStdString(root_ + "/run")));
        if (bus_.waitForStarted(kWaitMs))
            while (!bus_.canReadLine() && bus_.waitForReadyRead(kWaitMs)) {
            }
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    }

    bool HasName(const QString& name)
    {
        // Put to the bus daemon itself, so it can be asked before the wanted service exists.
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("NameHasOwner"));
        call.setArguments({name});
        const QDBusMessage reply = bus().call(call, QDBus::Block, kWaitMs);
        return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
    }

    std::string root_;
    // Empty until StartX has read a number, which the constructor takes as failure; address_ works
    // the same way for the bus.
    std::string display_;
    QString address_;
    QProcess x_, bus_, activities_, shell_;
    bool ready_ = false;
    // Only ever counts up, so the name of a connection is never used twice in a session.
    int connections_ = 0;
};

bool SameDesktop(const QImage& a, const QImage& b)
{
    // Two null images would compare equal, so they are ruled out first; otherwise two failed shots
    // would pass as the same desktop. The crop to 480 rows keeps the panel's changing time out of
    // the comparison.
    return !a.isNull() && !b.isNull() && a.copy(0, 0, kWidth, kDesktopHeight) == b.copy(0, 0, kWidth, kDesktopHeight);
}

class PlasmaShellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(clock.save(QString::fromStdString(bitmap), "BMP"));
        session = std::make_unique<PlasmaSession>(scratch.path() + "/plasma");
        ASSERT_TRUE(session->ready()) << "plasmashell did not come up; see " << session->log();
        major = session->major();
        field = PlasmaSession::DefaultField(major);
    }

    // The clock at its own size at the centre of the screen, on the given colour.
    bool ClockAtCentre(const QImage& shot, QRgb around) const
    {
        // A clock of 200 by 100 would stand at 300, 250 and cover columns 300 to 499. The pixels
        // tried around it are then 298, 248 and 501, 250, just outside on two sides.
        const int left = (kWidth - clock.width()) / 2;
        const int top = (kHeight - clock.height()) / 2;
        // The clock's area has to match pixel for pixel, so a scaled or shifted picture fails. The
        // surrounding pixels catch a picture that goes on beyond the clock's edges.
        return shot.pixel(left - 2, top - 2) == around && shot.pixel(left + clock.width() + 1, top) == around &&
               shot.copy(left, top, clock.width(), clock.height()) == clock;
    }

    test::Scratch scratch;
    const std::string bitmap = scratch.programDir() + "Kuvelo.bmp";
    const QImage clock = test::TwoColourClock();
    std::unique_ptr<PlasmaSession> session;
    int major = 0;
    QRgb field = 0;
};

TEST_F(PlasmaShellTest, ADefaultWallpaperComesBackAndTheClockStandsCentredMeanwhile)
{
    const QImage before = session->StillScreenshot();
    PlasmaDesktop desktop(session->bus());
    const std::string wallpaper = desktop.currentWallpaper();
    ASSERT_NE(wallpaper, "");

    desktop.install(bitmap);
    const QImage up = session->ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot, field); });
    up.save(QString::fromStdString(scratch.path() + "/plasma-clock-up.png"));
    EXPECT_TRUE(ClockAtCentre(up, field));

    desktop.restore(wallpaper);
    EXPECT_TRUE(SameDesktop(session->ScreenshotWhen([&](const QImage& shot) { return SameDesktop(shot, before); }),
                            before));
    const QByteArray config = session->ConfigWhen([](const QByteArray& text) { return !text.contains("Kuvelo"); });
    EXPECT_FALSE(config.contains("Kuvelo")) << config.toStdString();
}

TEST_F(PlasmaShellTest, TheUsersWallpaperComesBackByteForByteAfterACloseAndAfterAKill)
{
    // The user's own: a picture scaled to fit on their own colour.
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(qRgb(0x20, 0x80, 0x40));
    const std::string file = scratch.path() + "/it's my \"pic\" 時計.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    session->Script(QStringLiteral(
        "var d = desktops()[0]; d.wallpaperPlugin = 'org.kde.image';"
        "d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
        "d.writeConfig('Image', %1); d.writeConfig('FillMode', 1); d.writeConfig('Color', '#336699');")
                        .arg(JsonStringLiteral(QUrl::fromLocalFile(QString::fromStdString(file)).toString())));
    const QImage before = session->ScreenshotWhen([](const QImage& shot) { return shot.pixel(5, 5) == qRgb(0x33, 0x66, 0x99); });
    ASSERT_EQ(before.pixel(kWidth / 2, kHeight / 2), qRgb(0x20, 0x80, 0x40));
    const QByteArray users = session->ConfigWhen([](const QByteArray& text) { return text.contains("Color=#336699"); });
    ASSERT_TRUE(users.contains("FillMode=1"));
    // Byte for byte, but for the form Plasma itself gives a colour it writes.
    const QByteArray expected = PlasmaSession::AsWrittenBack(users, major);
    const auto back = [&](const QByteArray& text) { return text == expected; };

    {
        PlasmaDesktop desktop(session->bus());
        const std::string wallpaper = desktop.currentWallpaper();
        const UserWallpaper theirs{file, WallpaperStyle::Scaled, qRgb(0x33, 0x66, 0x99)};
        EXPECT_EQ(desktop.usersWallpaper(wallpaper), theirs);
        desktop.install(bitmap);
        EXPECT_EQ(desktop.usersWallpaper(wallpaper), theirs) << "with the clock up";
        // On the user's own colour.
        EXPECT_TRUE(ClockAtCentre(session->ScreenshotWhen([&](const QImage& shot) {
            return ClockAtCentre(shot, qRgb(0x33, 0x66, 0x99));
        }), qRgb(0x33, 0x66, 0x99)));
        desktop.restore(wallpaper);
        EXPECT_TRUE(SameDesktop(session->ScreenshotWhen([&](const QImage& shot) { return SameDesktop(shot, before); }),
                                before));
        EXPECT_EQ(session->ConfigWhen(back).toStdString(), expected.toStdString()) << "after a close";
    }
    {
        // Killed with the clock up: nothing of it runs after install.
        CrashSafeDesktop killed(std::make_unique<PlasmaDesktop>(session->bus()), scratch.programDir());
        killed.recover();
        killed.install(bitmap);
        ASSERT_TRUE(ClockAtCentre(session->ScreenshotWhen([&](const QImage& shot) {
            return ClockAtCentre(shot, qRgb(0x33, 0x66, 0x99));
        }), qRgb(0x33, 0x66, 0x99)));
    }
    CrashSafeDesktop next(std::make_unique<PlasmaDesktop>(session->bus()), scratch.programDir());
    next.restore(next.recover());
    EXPECT_TRUE(SameDesktop(session->ScreenshotWhen([&](const QImage& shot) { return SameDesktop(shot, before); }),
                            before));
    EXPECT_EQ(session->ConfigWhen(back).toStdString(), expected.toStdString()) << "after a kill and the next start";
}

// The plain-colour wallpaper, whose colour Plasma 6 gives as a struct, comes
// back from the crash record as from a close.
TEST_F(PlasmaShellTest, AColourWallpaperComesBackAfterACloseAndAfterAKill)
{
    session->Script(QStringLiteral("var d = desktops()[0]; d.wallpaperPlugin = 'org.kde.color';"
                                   "d.currentConfigGroup = ['Wallpaper', 'org.kde.color', 'General'];"
                                   "d.writeConfig('Color', '#603010');"));
    const QImage before = session->ScreenshotWhen([](const QImage& shot) { return shot.pixel(5, 5) == qRgb(0x60, 0x30, 0x10); });
    ASSERT_EQ(before.pixel(kWidth / 2, kHeight / 2), qRgb(0x60, 0x30, 0x10));
    session->ConfigWhen([](const QByteArray& text) { return text.contains("Color=#603010"); });
    const QByteArray users = session->StillConfig();
    ASSERT_TRUE(users.contains("wallpaperplugin=org.kde.color")) << users.toStdString();
    // Plasma 5's scripting cannot remove a key: where the positioning had
    // never been set, Plasma's default stays written out.
    const auto asComparable = [&](const QByteArray& text) {
        QByteArray comparable = PlasmaSession::AsWrittenBack(text, major);
        if (major < 6 && !users.contains("FillMode="))
            comparable.replace("FillMode=2\n", "");
        return comparable;
    };
    const QByteArray expected = asComparable(users);
    const auto back = [&](const QByteArray& text) { return asComparable(text) == expected; };

    {
        PlasmaDesktop desktop(session->bus());
        const std::string wallpaper = desktop.currentWallpaper();
        EXPECT_EQ(desktop.usersWallpaper(wallpaper), (UserWallpaper{{}, WallpaperStyle::None, qRgb(0x60, 0x30, 0x10)}));
        desktop.install(bitmap);
        // The image wallpaper's colour around it: Plasma 5 takes the user's
        // plain colour for it, Plasma 6 its own default.
        const auto onAField = [&](const QImage& shot) {
            return ClockAtCentre(shot, qRgb(0x60, 0x30, 0x10)) || ClockAtCentre(shot, field);
        };
        ASSERT_TRUE(onAField(session->ScreenshotWhen(onAField)));
        desktop.restore(wallpaper);
        EXPECT_TRUE(SameDesktop(session->ScreenshotWhen([&](const QImage& shot) { return SameDesktop(shot, before); }),
                                before));
        EXPECT_EQ(asComparable(session->ConfigWhen(back)).toStdString(), expected.toStdString()) << "after a close";
    }
    {
        CrashSafeDesktop killed(std::make_unique<PlasmaDesktop>(session->bus()), scratch.programDir());
        killed.recover();
        killed.install(bitmap);
        ASSERT_TRUE(session->ConfigWhen([](const QByteArray& text) { return text.contains("Kuvelo"); }).contains("Kuvelo"));
    }
    CrashSafeDesktop next(std::make_unique<PlasmaDesktop>(session->bus()), scratch.programDir());
    next.restore(next.recover());
    EXPECT_EQ(next.recoveryProblem(), "");
    EXPECT_TRUE(SameDesktop(session->ScreenshotWhen([&](const QImage& shot) { return SameDesktop(shot, before); }),
                            before));
    EXPECT_EQ(asComparable(session->ConfigWhen(back)).toStdString(), expected.toStdString())
        << "after a kill and the next start";
}

TEST_F(PlasmaShellTest, AWallpaperChosenWhileTheClockIsUpIsTheOneLeftAtClose)
{
    PlasmaDesktop desktop(session->bus());
    const std::string wallpaper = desktop.currentWallpaper();
    desktop.install(bitmap);
    ASSERT_TRUE(ClockAtCentre(session->ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot, field); }),
                              field));

    // The user picks a picture of their own; the dialog keeps the clock's
    // centred fill mode, so the picture first shows small on the field.
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(qRgb(0x20, 0x80, 0x40));
    const std::string file = scratch.path() + "/picked 時計.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    session->Script(QStringLiteral("var d = desktops()[0];"
                                   "d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                                   "d.writeConfig('Image', %1);")
                        .arg(JsonStringLiteral(QUrl::fromLocalFile(QString::fromStdString(file)).toString())));
    ASSERT_EQ(session->ScreenshotWhen([](const QImage& shot) { return shot.pixel(kWidth / 2, kHeight / 2) == qRgb(0x20, 0x80, 0x40); })
                  .pixel(kWidth / 2, kHeight / 2), qRgb(0x20, 0x80, 0x40));
    // The base of the next minute over the wallpaper: the picked picture in
    // Plasma's own style.
    EXPECT_EQ(desktop.usersWallpaper(wallpaper), (UserWallpaper{file, WallpaperStyle::Zoom, field}));
    desktop.install(bitmap);  // the next minute
    ASSERT_TRUE(ClockAtCentre(session->ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot, field); }),
                              field));

    // At close the picked picture stays, filling the screen in Plasma's own
    // style as before the clock.
    desktop.restore(wallpaper);
    const auto picked = [](const QImage& shot) {
        return shot.pixel(5, 5) == qRgb(0x20, 0x80, 0x40) && shot.pixel(kWidth / 2, kHeight / 2) == qRgb(0x20, 0x80, 0x40);
    };
    EXPECT_TRUE(picked(session->ScreenshotWhen(picked)));
    const QByteArray config = session->ConfigWhen([](const QByteArray& text) { return !text.contains("Kuvelo"); });
    EXPECT_FALSE(config.contains("Kuvelo")) << config.toStdString();
    EXPECT_TRUE(config.contains(QByteArray::fromStdString("Image=file://" + file))) << config.toStdString();
}

TEST_F(PlasmaShellTest, APositioningChosenWhileTheClockIsUpIsTheOneLeftAtClose)
{
    PlasmaDesktop desktop(session->bus());
    const std::string wallpaper = desktop.currentWallpaper();
    desktop.install(bitmap);
    ASSERT_TRUE(ClockAtCentre(session->ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot, field); }),
                              field));

    // The user picks "Scaled" for the picture shown, the clock. Plasma 6
    // busy drawing the install's picture may lose a change made meanwhile:
    // picked again, as a user who saw nothing happen would.
    const auto scaled = [&](const QImage& shot) { return !ClockAtCentre(shot, field); };
    QImage picked;
    for (int pick = 0; pick < 3 && (picked.isNull() || !scaled(picked)); ++pick) {
        session->Script(QStringLiteral("var d = desktops()[0];"
                                       "d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                                       "d.writeConfig('FillMode', 1);"));
        picked = session->ScreenshotWhen(scaled, kuvelo::test::MachineDeadlineMs(8000));
    }
    ASSERT_TRUE(!picked.isNull() && scaled(picked)) << "the positioning picked never showed";
    desktop.install(bitmap);  // the next minute shows the clock as ever
    ASSERT_TRUE(ClockAtCentre(session->ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot, field); }),
                              field));

    desktop.restore(wallpaper);
    const QByteArray config = session->ConfigWhen([](const QByteArray& text) { return !text.contains("Kuvelo"); });
    EXPECT_FALSE(config.contains("Kuvelo")) << config.toStdString();
    EXPECT_TRUE(config.contains("FillMode=1")) << config.toStdString();
}

TEST_F(PlasmaShellTest, APictureLargerThanTheScreenOrTheWholeScreenShowsAtItsOwnSize)
{
    // The folder's name would be read as arguments by a chained substitution.
    const std::string dir = scratch.path() + "/a %1 b %2 c/";
    fs::create_directory(dir);
    const std::string file = dir + "Kuvelo.bmp";
    ASSERT_TRUE(clock.save(QString::fromStdString(file), "BMP"));
    PlasmaDesktop desktop(session->bus());
    const std::string wallpaper = desktop.currentWallpaper();
    desktop.install(file);
    EXPECT_TRUE(ClockAtCentre(session->ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot, field); }),
                              field));
    const QImage large = test::PatternPicture(1000, 700);
    ASSERT_TRUE(large.save(QString::fromStdString(file), "BMP"));

    // Cut at the edges, not shrunk.
    desktop.install(file);
    const QImage middle = large.copy((1000 - kWidth) / 2, (700 - kHeight) / 2, kWidth, kHeight);
    QImage up = session->ScreenshotWhen([&](const QImage& shot) { return SameDesktop(shot, middle); });
    up.save(QString::fromStdString(scratch.path() + "/plasma-large-up.png"));
    EXPECT_TRUE(SameDesktop(up, middle)) << "see " << scratch.path() << "/plasma-large-up.png";

    const QImage screen = test::PatternPicture(kWidth, kHeight).mirrored(true, false);
    ASSERT_TRUE(screen.save(QString::fromStdString(file), "BMP"));
    ClockPicture whole(file, screen);
    whole.wholeScreen = true;
    whole.monitors = {QRect(0, 0, kWidth, kHeight)};
    desktop.install(whole);
    up = session->ScreenshotWhen([&](const QImage& shot) { return SameDesktop(shot, screen); });
    up.save(QString::fromStdString(scratch.path() + "/plasma-whole-up.png"));
    EXPECT_TRUE(SameDesktop(up, screen)) << "see " << scratch.path() << "/plasma-whole-up.png";

    desktop.restore(wallpaper);
    const QByteArray config = session->ConfigWhen([](const QByteArray& text) { return !text.contains("Kuvelo"); });
    EXPECT_FALSE(config.contains("Kuvelo")) << config.toStdString();
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "Kuvelo.bmp");
}

// A shell too busy to answer in time (a loaded machine, software rendering)
// still gets a picture larger than its screen cut to the screens it last told
// of, not shown shrunk until the next minute.
TEST_F(PlasmaShellTest, AShellTooBusyToSayItsScreensStillGetsThePictureCutToThem)
{
    PlasmaDesktop desktop(session->bus());
    const std::string wallpaper = desktop.currentWallpaper();
    desktop.install(bitmap);
    ASSERT_TRUE(ClockAtCentre(session->ScreenshotWhen([&](const QImage& shot) { return ClockAtCentre(shot, field); }),
                              field));
    const QImage large = test::PatternPicture(1000, 700);
    ASSERT_TRUE(large.save(QString::fromStdString(bitmap), "BMP"));

    // Held until the install has given up on every answer; what it sent
    // waits for the shell on the bus.
    const pid_t shell = pid_t(session->shellPid());
    ASSERT_EQ(::kill(shell, SIGSTOP), 0);
    desktop.install(bitmap);
    ASSERT_EQ(::kill(shell, SIGCONT), 0);
    const QImage middle = large.copy((1000 - kWidth) / 2, (700 - kHeight) / 2, kWidth, kHeight);
    const QImage up = session->ScreenshotWhen([&](const QImage& shot) { return SameDesktop(shot, middle); });
    up.save(QString::fromStdString(scratch.path() + "/plasma-busy-up.png"));
    EXPECT_TRUE(SameDesktop(up, middle)) << "see " << scratch.path() << "/plasma-busy-up.png";
    desktop.restore(wallpaper);
}

}  // namespace
}  // namespace kuvelo
