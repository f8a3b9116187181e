/*
 * Drives XfceDesktop over D-Bus against a small xfconfd kept in memory, and compares the property
 * map before, during and after the clock is up. The usual path is: Serve puts a start map on the
 * bus, currentWallpaper takes a record, install writes the clock into the backdrops, and
 * restore(record) has to bring the start map back. The record is taken before install, because
 * afterwards the properties name the clock instead of the user's picture. WithClock works out the
 * map expected in between. The slots and the test bodies share the map, so once it is served both
 * reach it under the mutex.
 */
#include "platform/desktop/XfceDesktop.h"

#include <QDBusContext>
#include <QDBusVariant>
#include <QMutex>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "DesktopTestSupport.h"

namespace kuvelo {
namespace {

namespace fs = std::filesystem;

// The one channel the slots hold properties for. Writes and resets for another are dropped, and
// reads find nothing there.
const QString kChannel = QStringLiteral("xfce4-desktop");

// xfconfd as far as the desktop channel goes.
class Xfconf : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.xfce.Xfconf")
public:
    // Guards properties. It is not recursive, so a test that holds it must let go before it calls
    // snapshot or XfceDesktop, whose requests end in a slot that waits for this lock. That is why
    // the tests lock in a block of their own.
    QMutex mutex;
    // Full property paths with bare values: SetProperty takes the value out of its D-Bus variant
    // first, so that it can be compared with values written in a test.
    QVariantMap properties;  // of the desktop channel

    // Returns a copy made under the lock, so the caller can compare it or walk through it without
    // holding up the slots.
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
        // The closing slash makes the base match whole path parts only:
        // "/backdrop/screen0/monitor1" does not pick up keys of "monitor10". The root stays as it
        // is, since "//" would match no key. A property with exactly the name of the base is not
        // among the results.
        const QString prefix = base == u"/" ? base : base + u'/';
        if (channel == kChannel)
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                if (it.key().startsWith(prefix))
                    found.insert(it.key(), it.value());
        // The whole channel comes even when it is empty.
        if (found.isEmpty() && base != u"/")
            sendErrorReply(QStringLiteral("org.xfce.Xfconf.Error.InvalidProperty"),
                           QStringLiteral("Property \"%1\" does not exist on channel \"%2\"").arg(base, channel));
        // After sendErrorReply, QtDBus sends the error and ignores this value. A request for "/"
        // on another channel gets an empty map and no error.
        return found;
    }
    QDBusVariant GetProperty(const QString& channel, const QString& property)
    {
        QMutexLocker lock(&mutex);
        if (channel != kChannel || !properties.contains(property))
            sendErrorReply(QStringLiteral("org.xfce.Xfconf.Error.InvalidProperty"), property);
        // For a missing property value() gives an invalid QVariant, which D-Bus could not carry;
        // the error reply has taken its place by then.
        return QDBusVariant(properties.value(property));
    }
    void SetProperty(const QString& channel, const QString& property, const QDBusVariant& value)
    {
        QMutexLocker lock(&mutex);
        if (channel == kChannel)
            properties.insert(property, value.variant());
    }
    // Takes away the base itself and, if recursive, the keys below it, but not neighbours that
    // merely begin alike: resetting "/a/b" leaves "/a/bc". Resetting what is not there is no
    // error.
    void ResetProperty(const QString& channel, const QString& base, bool recursive)
    {
        QMutexLocker lock(&mutex);
        if (channel != kChannel)
            return;
        properties.remove(base);
        // keys() gives a separate list, so removing entries from the map does not disturb the
        // loop.
        if (recursive)
            for (const QString& key : properties.keys())
                if (key.startsWith(base + u'/'))
                    properties.remove(key);
    }
};

class XfceDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    // The map is filled before the object goes on the bus, so no lock is needed yet. The pointer
    // lets a test read the map and change it while an XfceDesktop is at work, as the user's own
    // settings dialog would.
    Xfconf* Serve(QVariantMap properties)
    {
        auto* xfconf = new Xfconf;
        xfconf->properties = std::move(properties);
        bus.serve(xfconf, QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"));
        return xfconf;
    }

    test::BusWithService bus;
    // Has to stay above the two paths below: members are initialised in the order they are
    // declared, and both paths ask it for the program folder.
    test::Scratch scratch;
    const std::string bitmap = scratch.programDir() + "Kuvelo.bmp";
    // What last-image names after the first install: a file beside the bitmap, not the bitmap
    // itself. Restore is expected to delete it.
    const QString alternateA = QString::fromStdString(scratch.programDir() + "Kuvelo-a.bmp");

    // These two bytes are no complete picture, but they do for tests that look at paths and
    // properties alone. The whole-screen test brings its own image.
    void SetUp() override { test::WriteFile(bitmap, "BM"); }

    // The properties with the clock up: each last-image among the given ones
    // names the clock, centred (image style 1) on a solid field (colour
    // style 0) or the one given.
    QVariantMap WithClock(QVariantMap properties, const QStringList& names, int colourStyle = 0) const
    {
        for (const QString& name : names) {
            // Other names are passed over, so a test can hand in startup.keys() as it is.
            if (!name.endsWith(QLatin1String("/last-image")))
                continue;
            // Cuts the 11 characters of the ending:
            // "/backdrop/screen0/monitorVNC-0/workspace0/last-image" leaves the path up to
            // "workspace0", under which the styles lie.
            const QString backdrop = name.chopped(int(std::strlen("/last-image")));
            properties.insert(name, alternateA);
            // insert replaces a value already there, so a user's style 5 turns into 1. Colours
            // such as rgba1 are left as given, because install is expected not to touch them.
            properties.insert(backdrop + QStringLiteral("/image-style"), 1);
            properties.insert(backdrop + QStringLiteral("/color-style"), colourStyle);
        }
        return properties;
    }
};

TEST_F(XfceDesktopTest, SetsEveryLastImageAndRestoresThem)
{
    const QString monitor = QStringLiteral("/backdrop/screen0/monitorHDMI-1");
    // The quotes, the apostrophe and the non-ASCII name have to survive the way through the
    // record. Workspace0 has an image style and workspace1 has none, so restore must write one
    // back and remove the other.
    const QVariantMap startup{
        {monitor + QStringLiteral("/workspace0/last-image"), QStringLiteral("/home/u/it's a \"sea\".jpg")},
        {monitor + QStringLiteral("/workspace1/last-image"), QStringLiteral("/home/u/森.png")},
        {QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/last-image"), QStringLiteral("/x/y.png")},
        {monitor + QStringLiteral("/workspace0/image-style"), 5},
        {QStringLiteral("/desktop-icons/style"), 2},
    };
    Xfconf* xfconf = Serve(startup);
    XfceDesktop desktop(bus.client(), [] { return QStringList{QStringLiteral("HDMI-1"), QStringLiteral("eDP-1")}; });
    const std::string record = desktop.currentWallpaper();

    desktop.install(bitmap);
    EXPECT_EQ(xfconf->snapshot(), WithClock(startup, startup.keys()));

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
    // A channel without backdrops still gives a record. An empty one is what currentWallpaper
    // returns when there is no xfconf at all.
    ASSERT_FALSE(record.empty());

    desktop.install(bitmap);
    // Where a monitor has no backdrop, the new one goes to its workspace0.
    const QStringList created{QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/last-image"),
                              QStringLiteral("/backdrop/screen0/monitorHDMI-2/workspace0/last-image")};
    EXPECT_EQ(xfconf->snapshot(), WithClock(startup, created));

    desktop.restore(record);
    // Comparing the whole map also shows that the styles written beside the created images are
    // gone, not just the images.
    EXPECT_EQ(xfconf->snapshot(), startup);
}

// What Debian's default profile puts beside the user's own backdrop:
// numbered monitors without workspaces, which xfdesktop no longer draws. And
// the backdrop of a monitor unplugged since.
TEST_F(XfceDesktopTest, OnlyTheConnectedMonitorsBackdropsAreTheUsersAndGetTheClock)
{
    const QString shipped = QStringLiteral("/usr/share/images/desktop-base/default");
    const QString own = QStringLiteral("/backdrop/screen0/monitorVNC-0/workspace0");
    const QString photo = QStringLiteral("/home/u/photo.jpg");
    QVariantMap startup{
        {own + QStringLiteral("/last-image"), photo},
        {own + QStringLiteral("/image-style"), 4},
        {own + QStringLiteral("/rgba1"), QVariantList{0.2, 0.4, 0.6, 1.0}},
        {QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"), QStringLiteral("/home/u/old.png")},
    };
    for (const QString& monitor : {QStringLiteral("monitor0"), QStringLiteral("monitor1")}) {
        const QString numbered = QStringLiteral("/backdrop/screen0/") + monitor;
        // These entries must stay as they are throughout. A clock put here by mistake would change
        // the picture and turn colour style 1 into 0, and the comparison after install would show
        // it.
        startup.insert(numbered + QStringLiteral("/last-image"), shipped);
        startup.insert(numbered + QStringLiteral("/image-path"), shipped);
        startup.insert(numbered + QStringLiteral("/color-style"), 1);
    }
    Xfconf* xfconf = Serve(startup);
    XfceDesktop desktop(bus.client(), [] { return QStringList{QStringLiteral("VNC-0"), QStringLiteral("DP-1")}; });
    const std::string record = desktop.currentWallpaper();
    // rgba1 holds fractions of 255: 0.2, 0.4 and 0.6 give 51, 102 and 153. Image style 4 is
    // Scaled.
    const UserWallpaper users{photo.toStdString(), WallpaperStyle::Scaled, qRgb(51, 102, 153)};
    EXPECT_EQ(desktop.usersWallpaper(record), users);

    desktop.install(bitmap);
    // DP-1 has no backdrop of its own yet: it gets one.
    EXPECT_EQ(xfconf->snapshot(),
              WithClock(startup, {own + QStringLiteral("/last-image"),
                                  QStringLiteral("/backdrop/screen0/monitorDP-1/workspace0/last-image")}));
    // By now last-image names the clock and the image style is 1, so the photo and its style have
    // to come from the record.
    EXPECT_EQ(desktop.usersWallpaper(record), users) << "with the clock up";

    desktop.restore(record);
    EXPECT_EQ(xfconf->snapshot(), startup);
}

// xfdesktop 4.20 draws a backdrop without a colour style transparent, which
// is black, where 4.18 draws it solid (and transparent with leftovers of
// earlier pictures); only 4.20 writes the migration mark.
TEST_F(XfceDesktopTest, TheClockStandsOnTheColourTheBackdropShows)
{
    const QString backdrop = QStringLiteral("/backdrop/screen0/monitorVirtual-1/workspace0");
    const QString image = backdrop + QStringLiteral("/last-image");
    const QString colourStyle = backdrop + QStringLiteral("/color-style");
    // With this property in the map XfceDesktop is expected to follow the rules of 4.20, without
    // it those of 4.18.
    const std::pair<QString, QVariant> xfdesktop420{QStringLiteral("/last-settings-migration-version"), 1u};
    const struct {
        const char* name;
        QVariantMap properties;
        // The colour style install should write: 3 where 4.20 shows the backdrop transparent,
        // whether set so or for want of a style, and 0 in the other rows, the gradient included.
        int clockColourStyle;
    } rows[] = {
        {"4.18: no colour style is solid", {}, 0},
        {"4.20: no colour style is transparent", {xfdesktop420}, 3},
        {"4.20: a gradient", {xfdesktop420, {colourStyle, 2}}, 0},
        {"4.20: transparent", {xfdesktop420, {colourStyle, 3}}, 3},
        {"4.18: transparent", {{colourStyle, 3}}, 0},
    };
    Xfconf* xfconf = Serve({});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QVariantMap startup = row.properties;
        startup.insert(image, QStringLiteral("/home/u/sea.png"));
        startup.insert(backdrop + QStringLiteral("/rgba1"), QVariantList{0.2, 0.4, 0.6, 1.0});
        {
            QMutexLocker lock(&xfconf->mutex);
            xfconf->properties = startup;
        }
        // A new object for each row, so that nothing remembered from the row before can decide the
        // result.
        XfceDesktop desktop(bus.client());
        const std::string record = desktop.currentWallpaper();
        desktop.install(bitmap);
        EXPECT_EQ(xfconf->snapshot(), WithClock(startup, {image}, row.clockColourStyle));
        // This install finds the clock's own values in xfconf. It must reach the same colour style
        // again, and not a different one because the user's value has been overwritten. Only that
        // property is compared here, not the image path.
        desktop.install(bitmap);
        EXPECT_EQ(xfconf->snapshot().value(colourStyle), QVariant(row.clockColourStyle)) << "the next minute";
        desktop.restore(record);
        // In the rows that start without a colour style, the one install wrote has to be removed,
        // not set to some default.
        EXPECT_EQ(xfconf->snapshot(), startup);
    }
}

TEST_F(XfceDesktopTest, StylesComeBackExactlyWithTheirTypes)
{
    const QString backdrop = QStringLiteral("/backdrop/screen0/monitorVirtual-1/workspace0");
    // The colour style is unsigned and rgba1 is a string instead of a list of numbers: values of
    // an unexpected type have to come through unchanged.
    const QVariantMap startup{
        {backdrop + QStringLiteral("/last-image"), QStringLiteral("/home/u/sea.png")},
        // No picture at all: the clock never showed with this style.
        {backdrop + QStringLiteral("/image-style"), 0},
        {backdrop + QStringLiteral("/color-style"), 2u},
        {backdrop + QStringLiteral("/rgba1"), QStringLiteral("kept as it is")},
    };
    Xfconf* xfconf = Serve(startup);
    XfceDesktop desktop(bus.client());
    const std::string record = desktop.currentWallpaper();
    desktop.install(bitmap);
    EXPECT_EQ(xfconf->snapshot(), WithClock(startup, startup.keys()));

    desktop.restore(record);
    const QVariantMap after = xfconf->snapshot();
    EXPECT_EQ(after, startup);
    // QVariant counts 2 and 2u as equal, so the comparison of the maps would not notice an
    // unsigned value that came back signed.
    EXPECT_EQ(after.value(backdrop + QStringLiteral("/color-style")).typeId(), QMetaType::UInt);
}

TEST_F(XfceDesktopTest, RecordOfTheImagesAloneAlsoBringsTheStylesBack)
{
    const QString backdrop = QStringLiteral("/backdrop/screen0/monitorVirtual-1/workspace0");
    const QVariantMap startup{{backdrop + QStringLiteral("/last-image"), QStringLiteral("/home/u/sea.png")},
                              {backdrop + QStringLiteral("/image-style"), 5}};
    Xfconf* xfconf = Serve(startup);
    XfceDesktop desktop(bus.client());
    // The result is dropped because restore gets the shorter record written out below.
    desktop.currentWallpaper();
    desktop.install(bitmap);
    // What earlier versions left in "Kuvelo.restore".
    desktop.restore(R"({"last-image":{"/backdrop/screen0/monitorVirtual-1/workspace0/last-image":"/home/u/sea.png"}})");
    // That record names no styles, so the image style 5 has to be brought back from elsewhere, and
    // the colour style install added has to go as well.
    EXPECT_EQ(xfconf->snapshot(), startup);
}

TEST_F(XfceDesktopTest, WallpaperTheUserPicksWhileTheClockIsUpIsKept)
{
    const QString image = QStringLiteral("/backdrop/screen0/monitorVirtual-1/workspace0/last-image");
    const QString style = QStringLiteral("/backdrop/screen0/monitorVirtual-1/workspace0/image-style");
    Xfconf* xfconf = Serve({{image, QStringLiteral("/home/u/old.png")}, {style, 5}});
    XfceDesktop desktop(bus.client());
    const std::string record = desktop.currentWallpaper();
    desktop.install(bitmap);
    {
        // Plays the user, who picks another picture between two updates of the clock. The image
        // style stays at the clock's 1.
        QMutexLocker lock(&xfconf->mutex);
        xfconf->properties.insert(image, QStringLiteral("/home/u/new.png"));
    }
    desktop.install(bitmap);

    desktop.restore(record);
    // The new picture wins over old.png in the record, while the style goes back to the 5 that
    // stood before the clock.
    EXPECT_EQ(xfconf->snapshot(), (QVariantMap{{image, QStringLiteral("/home/u/new.png")}, {style, 5}}));
}

TEST_F(XfceDesktopTest, ImagesCreatedBeforeACrashGoAtTheNextStart)
{
    const QVariantMap startup{{QStringLiteral("/desktop-icons/style"), 2}};
    Xfconf* xfconf = Serve(startup);
    const auto monitors = [] { return QStringList{QStringLiteral("eDP-1")}; };
    // Lives outside the block, because the record is all that is handed from the first object to
    // the second.
    std::string record;
    {
        // Goes out of scope without a restore, which leaves xfconf naming the clock as after a
        // crash.
        XfceDesktop killed(bus.client(), monitors);
        record = killed.currentWallpaper();
        killed.install(bitmap);
    }
    XfceDesktop next(bus.client(), monitors);
    next.currentWallpaper();  // names the clock: the record is taken instead
    // This object did not create the backdrop itself, so it has to see from the record and from
    // xfconf that the image and its styles are to be removed.
    next.restore(record);
    EXPECT_EQ(xfconf->snapshot(), startup);
}

TEST_F(XfceDesktopTest, AFolderNameThatIsNoUtf8LeavesTheBackdropsAlone)
{
    const QVariantMap startup{{QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"),
                               QStringLiteral("/home/u/sea.jpg")}};
    Xfconf* xfconf = Serve(startup);
    XfceDesktop desktop(bus.client(), [] { return QStringList{QStringLiteral("unused")}; });
    // 0xe9 followed by a slash is not valid UTF-8, while D-Bus strings must be. Converting the
    // path would change its bytes, and xfconf would get the name of a different file.
    const test::BytesFolder latin1(scratch.path() + "/caf\xe9/");
    fs::copy_file(bitmap, latin1.path + "Kuvelo.bmp");
    const std::string record = desktop.currentWallpaper();
    desktop.install(latin1.path + "Kuvelo.bmp");
    EXPECT_EQ(xfconf->snapshot(), startup) << "xfconf was given a path that names another file";
    desktop.restore(record);
    // Restore must also cope with an install that changed nothing.
    EXPECT_EQ(xfconf->snapshot(), startup);
}

TEST_F(XfceDesktopTest, TheUsersWallpaperIsTheirPictureInTheirStyleOnTheirColour)
{
    const QString backdrop = QStringLiteral("/backdrop/screen0/monitorVirtual-1/workspace0");
    const QString image = backdrop + QStringLiteral("/last-image");
    const QString imageStyle = backdrop + QStringLiteral("/image-style");
    const QString colourStyle = backdrop + QStringLiteral("/color-style");
    const QString rgba = backdrop + QStringLiteral("/rgba1");
    const QString rgbaEnd = backdrop + QStringLiteral("/rgba2");
    const QVariant blue = QVariantList{0.2, 0.4, 0.6, 1.0};
    const QVariant red = QVariantList{1.0, 0.0, 0.0, 1.0};
    const QRgb blueRgb = qRgb(51, 102, 153);
    const QRgb black = qRgb(0, 0, 0);
    const std::pair<QString, QVariant> xfdesktop420{QStringLiteral("/last-settings-migration-version"), 1u};
    const QString sea = QStringLiteral("/home/u/it's a \"sea\".jpg");
    const struct {
        const char* name;
        QVariantMap properties;
        // Holds nullopt where the backdrop's look cannot be told. A missing colour does not matter
        // to the zoomed and the spanning picture, which report black, but it shows around a
        // centred one, so that row has no answer. A gradient needs both of its colours: rgba1 is
        // the first and rgba2 the end.
        std::optional<UserWallpaper> wallpaper;
    } rows[] = {
        {"scaled on its colour", {{image, sea}, {imageStyle, 4}, {rgba, blue}}, UserWallpaper{sea.toStdString(), WallpaperStyle::Scaled, blueRgb}},
        {"xfdesktop's default style, zoomed", {{image, sea}}, UserWallpaper{sea.toStdString(), WallpaperStyle::Zoom, qRgb(0, 0, 0)}},
        {"no picture: the colour alone", {{image, sea}, {imageStyle, 0}, {rgba, blue}}, UserWallpaper{{}, WallpaperStyle::None, blueRgb}},
        {"spanning", {{image, sea}, {imageStyle, 6}}, UserWallpaper{sea.toStdString(), WallpaperStyle::Spanned, qRgb(0, 0, 0)}},
        {"centred on a gradient", {{image, sea}, {imageStyle, 1}, {colourStyle, 1}, {rgba, blue}, {rgbaEnd, red}},
         UserWallpaper{sea.toStdString(), WallpaperStyle::Centred, blueRgb, {}, Shading::Horizontal, qRgb(255, 0, 0)}},
        {"scaled on a gradient down", {{image, sea}, {imageStyle, 4}, {colourStyle, 2}, {rgba, blue}, {rgbaEnd, red}},
         UserWallpaper{sea.toStdString(), WallpaperStyle::Scaled, blueRgb, {}, Shading::Vertical, qRgb(255, 0, 0)}},
        {"a gradient to a colour xfconf does not hold", {{image, sea}, {imageStyle, 1}, {colourStyle, 1}, {rgba, blue}}, std::nullopt},
        {"centred on a colour xfconf does not hold", {{image, sea}, {imageStyle, 1}}, std::nullopt},
        {"4.18: transparent, with leftovers", {{image, sea}, {imageStyle, 4}, {colourStyle, 3}, {rgba, blue}}, std::nullopt},
        {"4.20: transparent is black", {{image, sea}, {imageStyle, 4}, {colourStyle, 3}, {rgba, blue}, xfdesktop420}, UserWallpaper{sea.toStdString(), WallpaperStyle::Scaled, black}},
        {"4.20: no colour style is transparent", {{image, sea}, {imageStyle, 1}, {rgba, blue}, xfdesktop420}, UserWallpaper{sea.toStdString(), WallpaperStyle::Centred, black}},
        {"4.20: solid without a colour is white", {{image, sea}, {imageStyle, 0}, {colourStyle, 0}, xfdesktop420}, UserWallpaper{{}, WallpaperStyle::None, qRgb(255, 255, 255)}},
    };
    Xfconf* xfconf = Serve({});
    // Replaces the whole map, so no property of one row is left for the next.
    const auto set = [&](const QVariantMap& properties) {
        QMutexLocker lock(&xfconf->mutex);
        xfconf->properties = properties;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        set(row.properties);
        XfceDesktop desktop(bus.client());
        const std::string record = desktop.currentWallpaper();
        EXPECT_EQ(desktop.usersWallpaper(record), row.wallpaper);
        desktop.install(bitmap);
        // Install has overwritten the image and both styles, yet the answer has to be the same as
        // before it.
        EXPECT_EQ(desktop.usersWallpaper(record), row.wallpaper) << "with the clock up";
        desktop.restore(record);
    }

    // A style the user picks while the clock is up is the next minute's base.
    set({{image, sea}, {imageStyle, 4}, {rgba, blue}});
    XfceDesktop desktop(bus.client());
    const std::string record = desktop.currentWallpaper();
    desktop.install(bitmap);
    {
        QMutexLocker lock(&xfconf->mutex);
        // Install left a 1 here, so a 3 can only be the user's choice. The picture and the colour
        // still come out as before: sea on blue, now Stretched.
        xfconf->properties.insert(imageStyle, 3);
    }
    EXPECT_EQ(desktop.usersWallpaper(record), (UserWallpaper{sea.toStdString(), WallpaperStyle::Stretched, blueRgb}));
}

// The icons xfdesktop shows, so that a left corner keeps clear of them: the
// desktop folder's files and the special icons shown, in cells of the icon
// size; none where the desktop shows none.
TEST_F(XfceDesktopTest, TheUsersWallpaperSaysWhichIconsStandOverIt)
{
    const QString desktopDir = QString::fromStdString(scratch.path() + "/Desk");
    // Names the desktop folder for this test. It is found through XDG_CONFIG_HOME, set below, so
    // the icons of whoever runs the tests do not count.
    test::WriteFile(scratch.path() + "/config/user-dirs.dirs", ("XDG_DESKTOP_DIR=\"" + desktopDir + "\"\n").toUtf8());
    // Two of these count: a.txt and the folder "b folder", whose content does not. The hidden file
    // is left out. With three special icons that makes 5, and 4 once the trash is hidden.
    for (const char* name : {"a.txt", "b folder/c", ".hidden"})
        test::WriteFile(desktopDir.toStdString() + "/" + name, "x");
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(scratch.path() + "/config"));
    const QString image = QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image");
    const QString icons = QStringLiteral("/desktop-icons/");
    struct Row {
        const char* name;
        QVariantMap properties;
        int icons;
        QSize cell;
    };
    const Row rows[] = {
        {"file icons by default: two files, three special icons", {}, 5, {110, 116}},
        {"a larger icon, the trash hidden", {{icons + "icon-size", 64}, {icons + "file-icons/show-trash", false}}, 4,
         {147, 155}},
        {"minimised windows' icons: a column", {{icons + "style", 1}}, 1, {110, 116}},
        {"no icons", {{icons + "style", 0}}, 0, {}},
    };
    Xfconf* xfconf = Serve({});
    for (const Row& row : rows) {
        QVariantMap properties = row.properties;
        properties.insert(image, QStringLiteral("/home/u/sea.jpg"));
        {
            QMutexLocker lock(&xfconf->mutex);
            xfconf->properties = properties;
        }
        XfceDesktop desktop(bus.client());
        const std::optional<UserWallpaper> users = desktop.usersWallpaper(desktop.currentWallpaper());
        ASSERT_TRUE(users) << row.name;
        EXPECT_EQ(users->icons, row.icons) << row.name;
        EXPECT_EQ(users->iconCell, row.cell) << row.name;
    }
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so either state comes back as it was. The environment belongs to the whole process
    // and would otherwise reach later tests.
    if (configBefore.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configBefore);
}

TEST_F(XfceDesktopTest, EachMonitorsBackdropsShowTheirPartOfAWholeScreenPicture)
{
    const QString left = QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace");
    const QString right = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image");
    const QVariantMap startup{{left + QStringLiteral("0/last-image"), QStringLiteral("/home/u/a.png")},
                              {left + QStringLiteral("1/last-image"), QStringLiteral("/home/u/b.png")},
                              {right, QStringLiteral("/home/u/c.png")}};
    Xfconf* xfconf = Serve(startup);
    XfceDesktop desktop(bus.client(), [] { return QStringList{QStringLiteral("eDP-1"), QStringLiteral("HDMI-1")}; });
    const std::string record = desktop.currentWallpaper();
    const QImage screen = test::PatternPicture(7, 3);
    ClockPicture whole(bitmap, screen);
    whole.wholeScreen = true;
    // The rectangles follow the order of the monitor names: eDP-1 takes columns 0 to 3 in full
    // height, HDMI-1 columns 4 to 6 of rows 1 and 2. The top row above HDMI-1 lies on neither
    // monitor.
    whole.monitors = {QRect(0, 0, 4, 3), QRect(4, 1, 3, 2)};
    desktop.install(whole);

    const QVariantMap up = xfconf->snapshot();
    const auto shown = [&](const QString& property) {
        // Images of different formats compare as unequal, so the file's format is evened out
        // before the pixels are compared.
        return QImage(up.value(property).toString()).convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(shown(left + QStringLiteral("0/last-image")), screen.copy(whole.monitors[0]));
    // Both workspaces of a monitor name the same file, since they show the same part.
    EXPECT_EQ(up.value(left + QStringLiteral("1/last-image")), up.value(left + QStringLiteral("0/last-image")));
    EXPECT_EQ(shown(right), screen.copy(whole.monitors[1]));
    for (auto it = up.cbegin(); it != up.cend(); ++it) {
        if (it.key().endsWith(QLatin1String("/image-style"))) {
            // Style 1 is centred, which suits a part cut to exactly the size of its monitor.
            EXPECT_EQ(it.value(), QVariant(1)) << it.key().toStdString();
        }
    }

    desktop.restore(record);
    EXPECT_EQ(xfconf->snapshot(), startup);
    // Restore has to delete the files made for the monitors and leave the bitmap it was given.
    for (const auto& entry : fs::directory_iterator(scratch.programDir()))
        EXPECT_EQ(entry.path().filename(), "Kuvelo.bmp");
}

TEST_F(XfceDesktopTest, NoXfconfDoesNothing)
{
    // Serve is not called, so nobody answers for xfconf on this bus. Each call has to return
    // without failing, and install must not leave a picture file that nothing would show.
    XfceDesktop desktop(bus.client(), [] { return QStringList{QStringLiteral("eDP-1")}; });
    EXPECT_EQ(desktop.currentWallpaper(), "");
    desktop.install(bitmap);
    desktop.restore("");
    EXPECT_FALSE(fs::exists(alternateA.toStdString()));
}

}  // namespace
}  // namespace kuvelo

#include "XfceDesktopTest.moc"
