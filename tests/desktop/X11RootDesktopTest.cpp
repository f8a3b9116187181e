/*
 * Runs the X11 root desktop against private Xvfb servers and checks the outcome from outside, over
 * the fixture's own xcb connection: pixels of the root, pixmap ids in its properties, and whether
 * those pixmaps still exist. The fixture starts the server first, then connects and notes the root
 * window and depth; derived fixtures override SetUp to choose another size, depth or set of
 * monitors. Other clients are played by ForeignWallpaper and by command-line tools. Where a
 * partial drawing has to equal a full one, a second desktop object draws the full one and whole
 * dumps of the root are compared.
 */
#include "platform/desktop/X11RootDesktop.h"

#include <QImage>
#include <QtEndian>
#include <QProcess>
#include <QRegion>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "DesktopTestSupport.h"
#include "platform/desktop/AlternatingFile.h"
#include "platform/desktop/CrashSafeDesktop.h"
#include "MachineDeadline.h"

namespace kuvelo {
namespace {

// The literal coordinates and monitor geometries in the tests, such as 140, 110 or
// 320/0x240/0+320+0, follow from these two sizes, so they have to change together.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
const int kWaitMs = kuvelo::test::MachineDeadlineMs(10000);
// Values as Pixel returns them at depth 24, with red in the highest of the three bytes. At depth
// 16 the same colours read differently.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xffffff;  // the root's default: Xvfb runs with -wr
constexpr std::uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kMagenta = 0xff00ff;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// An Xvfb of our own on a free display.
class Xvfb {
public:
    // With -displayfd the server picks a free display itself and writes its number to the given
    // descriptor, here stdout, so servers of parallel test runs do not collide. If it does not
    // start, display stays empty, which Start checks.
    Xvfb(int width, int height, int depth = 24)
    {
        const QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                    QStringLiteral("0"), QStringLiteral("%1x%2x%3").arg(width).arg(height).arg(depth),
                                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-wr"),
                                    // Each connection said on stderr, with the client's process id.
                                    QStringLiteral("-audit"), QStringLiteral("4")};
        // Stdout carries the display number and stderr the audit lines. Merged, an audit line
        // could be taken for the number.
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        test::EndsWithTheTest(server_);
        server_.start(QStringLiteral("Xvfb"), arguments);
        // Waits for a whole line, since the number may arrive in pieces. The loop also ends when
        // the server exits or the time runs out; readLine then finds no number.
        if (server_.waitForStarted(kWaitMs))
            while (!server_.canReadLine() && server_.waitForReadyRead(kWaitMs)) {
            }
        const QByteArray number = server_.readLine().trimmed();
        if (!number.isEmpty())
            display_ = ":" + number.toStdString();
    }
    ~Xvfb()
    {
        server_.terminate();
        server_.waitForFinished(kWaitMs);
    }
    const std::string& display() const { return display_; }

    // How many connections this process has opened to the server so far.
    int ConnectionsOfThisProcess()
    {
        // Waiting lets QProcess take in what the server has written meanwhile. The read after the
        // loop collects what came during the wait that timed out. The log is kept between calls,
        // so the result is a running total and a caller subtracts an earlier one.
        while (server_.waitForReadyRead(100))
            log_ += server_.readAllStandardError();
        log_ += server_.readAllStandardError();
        // An audit line names its client by user, group and process id, so connections from
        // xrandr, xwd and the other tools are not counted. The fixture's own connection is.
        const QString client = QStringLiteral("( uid=%1 gid=%2 pid=%3 )").arg(getuid()).arg(getgid()).arg(getpid());
        return int(log_.count("connected from local host " + client.toUtf8()));
    }

private:
    QByteArray log_;
    QProcess server_;
    std::string display_;
};

// Gives each test a fresh server, a connection to look at it with, and helpers that read the root
// or play another client. The connection is separate from those of the desktop under test, so it
// stays usable when they close.
class X11RootDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override { Start(kWidth, kHeight); }

    void Start(int width, int height, int depth = 24)
    {
        xvfb = std::make_unique<Xvfb>(width, height, depth);
        // A failed ASSERT returns from the function it stands in, which is why the server's start
        // is checked before anything connects to it.
        ASSERT_FALSE(display().empty()) << "Xvfb did not start";
        connection.reset(xcb_connect(display().c_str(), nullptr));
        ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c())).data;
        root = screen->root;
        // Keeps the bits a pixel really has: 0xffffff at depth 24 and 0xffff at depth 16. Depth 32
        // is a case of its own because shifting a 32-bit value by 32 is undefined.
        depthMask = screen->root_depth >= 32 ? ~0u : (1u << screen->root_depth) - 1;
    }

    // Monitors as `xrandr --setmonitor` makes them: the first takes the
    // screen's one output, the others none.
    void SetMonitors(const QStringList& geometries)
    {
        for (int i = 0; i < geometries.size(); ++i)
            Xrandr({QStringLiteral("--setmonitor"), QStringLiteral("M%1").arg(i), geometries[i],
                    i == 0 ? QStringLiteral("screen") : QStringLiteral("none")});
    }

    void Xrandr(const QStringList& words)
    {
        QProcess xrandr;
        xrandr.start(QStringLiteral("xrandr"),
                     QStringList{QStringLiteral("--display"), QString::fromStdString(display())} + words);
        ASSERT_TRUE(xrandr.waitForFinished(kWaitMs));
        ASSERT_EQ(xrandr.exitCode(), 0) << xrandr.readAllStandardError().toStdString();
    }

    QSize PixmapSize(std::uint32_t pixmap)
    {
        // xcb hands out replies allocated with malloc, so they are released with free. For a
        // pixmap that is gone the server answers with an error, the reply is null, and the invalid
        // size returned is what Exists tests for.
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
            xcb_get_geometry_reply(c(), xcb_get_geometry(c(), pixmap), nullptr), &std::free);
        return reply ? QSize(reply->width, reply->height) : QSize();
    }

    // What `xwd -root` sees: its header and the root's pixels. The colour
    // table between them is left out: xwd writes its padding bytes unset.
    QByteArray RootDump()
    {
        QProcess xwd;
        xwd.start(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-root"),
                                          QStringLiteral("-display"), QString::fromStdString(display())});
        EXPECT_TRUE(xwd.waitForFinished(kWaitMs));
        EXPECT_EQ(xwd.exitCode(), 0);
        const QByteArray dump = xwd.readAllStandardOutput();
        // The header consists of big-endian 32-bit words. An index beyond the dump reads as 0, so
        // an empty dump gives an empty result instead of a read past its end.
        const auto word = [&dump](int index) {
            return dump.size() < 4 * (index + 1) ? 0u : qFromBigEndian<quint32>(dump.constData() + 4 * index);
        };
        constexpr int kHeaderSize = 0, kColours = 19, kColourBytes = 12;
        const qsizetype header = word(kHeaderSize);
        // With a header of 104 bytes and 256 colours, say, bytes 0 to 103 are kept, 256 * 12 =
        // 3072 bytes are skipped, and the pixels follow from byte 3176 on.
        return dump.left(header) + dump.mid(header + qsizetype(word(kColours)) * kColourBytes);
    }

    xcb_connection_t* c() const { return connection.get(); }
    const std::string& display() const { return xvfb->display(); }

    // The 0 asks the server to create the name if it is new, so an atom no client has used yet
    // still gets a number and simply has no property on the root.
    xcb_atom_t Atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c(), xcb_intern_atom(c(), 0, std::strlen(name), name), nullptr), &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    // The pixmap a root atom names; 0 when the atom is not set.
    std::uint32_t Property(const char* name)
    {
        // Asks for a single 32-bit unit of any type, which is all that a pixmap id takes.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                c(), xcb_get_property(c(), 0, root, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr),
            &std::free);
        // A property that is not set comes back as a reply with no value, not as a null reply, so
        // the length has to be checked before the value is read.
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        return *static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
    }

    bool Exists(std::uint32_t pixmap) { return PixmapSize(pixmap).isValid(); }

    std::uint32_t Pixel(int x, int y)
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(c(), xcb_get_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u), nullptr),
            &std::free);
        // Returned without the mask: it has bits above the 24 that a masked pixel can have on
        // these screens, so a failed read can never pass for an expected colour.
        if (!reply)
            return 0xdeadbeef;
        // Starts at zero because the server may send fewer than four bytes. At depth 16 a pixel
        // fills two bytes and what follows is padding, which the mask removes.
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, xcb_get_image_data(reply.get()),
                    std::min<std::size_t>(sizeof pixel, xcb_get_image_data_length(reply.get())));
        return pixel & depthMask;
    }

    // Another client's wallpaper, kept by the server as root-setting tools do.
    std::uint32_t ForeignWallpaper(std::uint32_t colour)
    {
        // A connection of its own, closed on return, makes the pixmap belong to a client that is
        // neither Kuvelo nor the fixture.
        Connection other(xcb_connect(display().c_str(), nullptr));
        xcb_connection_t* o = other.get();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(o)).data;
        const xcb_pixmap_t pixmap = xcb_generate_id(o);
        xcb_create_pixmap(o, screen->root_depth, pixmap, root, kWidth, kHeight);
        const xcb_gcontext_t gc = xcb_generate_id(o);
        xcb_create_gc(o, gc, pixmap, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t all{0, 0, kWidth, kHeight};
        xcb_poly_fill_rectangle(o, pixmap, gc, 1, &all);
        // Without this mode the server would free the pixmap as soon as the connection closes at
        // the end of the function.
        xcb_set_close_down_mode(o, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        // Both names are set to the same pixmap; the tests on restore expect to find both given
        // back.
        for (const char* atom : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
            xcb_change_property(o, XCB_PROP_MODE_REPLACE, root, Atom(atom), XCB_ATOM_PIXMAP, 32, 1, &pixmap);
        xcb_change_window_attributes(o, root, XCB_CW_BACK_PIXMAP, &pixmap);
        // A new background is not painted by itself. Clearing paints it, and a width and height of
        // 0 mean up to the window's far edges.
        xcb_clear_area(o, 0, root, 0, 0, 0, 0);
        // The reply is of no interest, but it arrives only after the server has handled the
        // requests before it. Thus the wallpaper is in place on return, also for readers on other
        // connections.
        free(xcb_get_input_focus_reply(o, xcb_get_input_focus(o), nullptr));
        return pixmap;
    }

    // A 40x20 bitmap: red left half, blue right half, a green top-left pixel.
    std::string SmallBitmap()
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(QColor(Qt::red));
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x)
                image.setPixel(x, y, qRgb(0, 0, 255));
        // Marks the corner, so a picture placed one pixel off shows in the checks.
        image.setPixel(0, 0, qRgb(0, 255, 0));
        EXPECT_TRUE(image.save(QString::fromStdString(bitmap), "BMP"));
        return bitmap;
    }

    // Declared before the connection, so it is destroyed after it: the client disconnects first
    // and the server ends last.
    std::unique_ptr<Xvfb> xvfb;
    Connection connection;
    xcb_window_t root = XCB_NONE;
    std::uint32_t depthMask = 0xffffff;
    test::Scratch scratch;
    const std::string bitmap = scratch.programDir() + "Kuvelo.bmp";
};

TEST_F(X11RootDesktopTest, ShowsTheBitmapCentredOnBlackInAPixmapThatOutlivesKuvelo)
{
    {
        // The inner scope destroys the desktop, and its connections with it, before the root is
        // looked at.
        X11RootDesktop desktop(display());
        desktop.install(SmallBitmap());
    }
    // Centred: (320 - 40) / 2 = 140, (240 - 20) / 2 = 110.
    EXPECT_EQ(Pixel(140, 110), kGreen);
    EXPECT_EQ(Pixel(141, 111), kRed);
    // The last pixel of the picture: 140 + 39 = 179 and 110 + 19 = 129. The checks after it lie
    // one column to the left of the picture and one row below it.
    EXPECT_EQ(Pixel(179, 129), kBlue);
    EXPECT_EQ(Pixel(139, 110), kBlack);
    EXPECT_EQ(Pixel(140, 130), kBlack);
    EXPECT_EQ(Pixel(0, 0), kBlack);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kBlack);

    const std::uint32_t pixmap = Property("_XROOTPMAP_ID");
    EXPECT_NE(pixmap, 0u);
    EXPECT_EQ(Property("ESETROOT_PMAP_ID"), pixmap);
    EXPECT_TRUE(Exists(pixmap)) << "the pixmap went with the connection that made it";

    // The next start sees a clock left on the desktop.
    X11RootDesktop next(display());
    // The wallpaper is read by a new desktop object, so what it knows of the clock comes from the
    // server and not from the object that drew it.
    EXPECT_TRUE(NamesClockBitmap(next.currentWallpaper(), scratch.programDir()));
}

TEST_F(X11RootDesktopTest, LargerBitmapIsCroppedAroundItsCentre)
{
    QImage image(400, 300, QImage::Format_RGB32);
    // Red and green carry the column and row modulo 256, so a crop that is one pixel off changes
    // the colour found.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 7));
    ASSERT_TRUE(image.save(QString::fromStdString(bitmap), "BMP"));
    X11RootDesktop desktop(display());
    desktop.install(bitmap);
    // The screen shows the bitmap from (40, 30) on.
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {100, 120}, {0, 239}, {319, 239}}) {
        // Half of what does not fit is cut on each side: (400 - 320) / 2 = 40 and (300 - 240) / 2
        // = 30. Screen pixel (319, 239) thus shows bitmap pixel (359, 269).
        const int bx = x + 40, by = y + 30;
        EXPECT_EQ(Pixel(x, y), std::uint32_t((bx % 256) << 16 | (by % 256) << 8 | 7)) << x << "," << y;
    }
}

// A screen whose picture is larger than the largest request the server takes.
class X11LargeScreenTest : public X11RootDesktopTest {
protected:
    static constexpr int kSide = 2100;  // 2100 * 2100 * 4 bytes > 16 MiB
    void SetUp() override { Start(kSide, kSide); }
};

TEST_F(X11LargeScreenTest, PictureGoesUpInStrips)
{
    // Only the bitmap's pixels travel, so it must be that large itself; one
    // column of black on the left shows the centring.
    constexpr int kPictureWidth = kSide - 2;
    QImage image(kPictureWidth, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Red and green together hold the row number, unique over all 2100 rows, so a strip that
        // is repeated, skipped or put in the wrong place is noticed.
        std::fill(line, line + kPictureWidth, qRgb(y % 256, y / 256, 9));
    }
    ASSERT_TRUE(image.save(QString::fromStdString(bitmap), "BMP"));
    X11RootDesktop desktop(display());
    desktop.install(bitmap);
    const int left = (kSide - kPictureWidth) / 2;
    // 16 MiB hold 1997 whole rows of 2100 four-byte pixels, so the rows from 1996 to 1998 lie
    // around that limit, and 0 and 2099 are the ends of the picture.
    for (const int y : {0, 1000, 1996, 1997, 1998, 2099}) {
        EXPECT_EQ(Pixel(left, y), std::uint32_t((y % 256) << 16 | (y / 256) << 8 | 9)) << y;
        EXPECT_EQ(Pixel(left - 1, y), kBlack) << y;
    }
}

TEST_F(X11RootDesktopTest, FreesItsOwnPixmapButNeverAnotherClients)
{
    const std::uint32_t users = ForeignWallpaper(kMagenta);
    X11RootDesktop desktop(display());
    // Taken before the first install, while the root still names the user's pixmap; restore is
    // later given this text to find the way back.
    const std::string startup = desktop.currentWallpaper();

    desktop.install(SmallBitmap());
    const std::uint32_t first = Property("_XROOTPMAP_ID");
    // A picture of another size needs a pixmap of its own.
    QImage larger(60, 30, QImage::Format_RGB32);
    larger.fill(Qt::yellow);
    desktop.install(ClockPicture(bitmap, larger));
    const std::uint32_t second = Property("_XROOTPMAP_ID");
    EXPECT_NE(first, second);
    // A replaced clock has to be freed at once, or the server would collect one pixmap after
    // another for as long as Kuvelo runs.
    EXPECT_FALSE(Exists(first)) << "Kuvelo's previous clock was not freed";
    EXPECT_TRUE(Exists(second));
    EXPECT_TRUE(Exists(users)) << "another client's wallpaper was freed";

    desktop.restore(startup);
    // The same id as at the start, not a copy of the picture: the user's own pixmap is put back.
    EXPECT_EQ(Property("_XROOTPMAP_ID"), users);
    EXPECT_EQ(Property("ESETROOT_PMAP_ID"), users);
    EXPECT_TRUE(Exists(users));
    EXPECT_FALSE(Exists(second)) << "the clock stayed in the server after restore";
    EXPECT_EQ(Pixel(0, 0), kMagenta);
    EXPECT_EQ(Pixel(150, 115), kMagenta);
}

TEST_F(X11RootDesktopTest, WithoutWallpaperAtStartRestoreGivesTheDefaultBack)
{
    X11RootDesktop desktop(display());
    const std::string startup = desktop.currentWallpaper();
    EXPECT_EQ(startup, "");
    // A file that cannot be read must leave the root untouched, so no pixmap is named, not even a
    // black one.
    desktop.install(scratch.programDir() + "missing.bmp");
    EXPECT_EQ(Property("_XROOTPMAP_ID"), 0u);

    desktop.install(SmallBitmap());
    const std::uint32_t clock = Property("_XROOTPMAP_ID");
    ASSERT_TRUE(Exists(clock));

    desktop.restore(startup);
    EXPECT_EQ(Property("_XROOTPMAP_ID"), 0u);
    EXPECT_EQ(Property("ESETROOT_PMAP_ID"), 0u);
    EXPECT_FALSE(Exists(clock));
    // No wallpaper was named at the start, so the root falls back to the server's default
    // background, which is white here.
    EXPECT_EQ(Pixel(0, 0), kWhite);
    EXPECT_EQ(Pixel(150, 115), kWhite);
}

TEST_F(X11RootDesktopTest, RecordedPixmapThatHasGoneGivesTheDefaultBack)
{
    X11RootDesktop desktop(display());
    const std::string startup = desktop.currentWallpaper();
    desktop.install(SmallBitmap());
    // An id far from the one in use, which no client has created. Pointing the root at it would
    // fail in the server, so restore has to notice that it is gone and fall back to the default.
    desktop.restore("{\"pixmap\":" + std::to_string(Property("_XROOTPMAP_ID") + 12345) + "}");
    EXPECT_EQ(Property("_XROOTPMAP_ID"), 0u);
    EXPECT_EQ(Pixel(150, 115), kWhite);
}

TEST_F(X11RootDesktopTest, RootThatNeverShowedTheClockIsLeftExactlyAsItWas)
{
    QProcess xsetroot;
    xsetroot.start(QStringLiteral("xsetroot"),
                   {QStringLiteral("-display"), QString::fromStdString(display()), QStringLiteral("-solid"),
                    QStringLiteral("#336699")});
    ASSERT_TRUE(xsetroot.waitForFinished(kWaitMs));
    const QByteArray before = RootDump();
    // Makes sure that the colour is really up; otherwise two equal dumps would prove nothing.
    ASSERT_EQ(Pixel(10, 10), 0x336699u);
    {
        X11RootDesktop desktop(display());
        // Restores without any install before it. The root names no pixmap for a solid colour, so
        // putting back a default here would wipe the colour out.
        desktop.restore(desktop.currentWallpaper());
    }
    EXPECT_EQ(RootDump(), before) << "a solid root colour was lost";
}

TEST_F(X11RootDesktopTest, WallpaperChosenWhileTheClockIsUpIsKeptAtClose)
{
    const std::uint32_t startupWallpaper = ForeignWallpaper(kMagenta);
    X11RootDesktop desktop(display());
    const std::string startup = desktop.currentWallpaper();
    desktop.install(SmallBitmap());
    // A root-setting tool puts the user's new choice over the clock.
    const std::uint32_t chosen = ForeignWallpaper(kBlue);

    // The startup text still names the magenta pixmap, but the root no longer shows the clock, so
    // the newer choice wins over it.
    desktop.restore(startup);
    EXPECT_EQ(Property("_XROOTPMAP_ID"), chosen);
    EXPECT_EQ(Pixel(150, 115), kBlue);
    EXPECT_TRUE(Exists(startupWallpaper));
    // The desktop's own property must go too when it closes, even though it leaves the wallpaper
    // alone.
    EXPECT_EQ(Property("_KUVELO_PMAP_ID"), 0u);
}

// A picture of many colours, so that every channel bit shows.
QImage Picture(int width, int height, int seed)
{
    // The seed shifts all three channels, so two pictures with different seeds below 256 differ in
    // each pixel. Red varies with the column, green with the row and blue with both, which shows
    // misplaced pixels.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 5 + seed) % 256, (x * y + seed) % 256));
    return image;
}

// xsetroot -solid sets the root's background to a colour and names no pixmap.
void SetSolidRoot(const std::string& display, const char* colour)
{
    QProcess xsetroot;
    xsetroot.start(QStringLiteral("xsetroot"), {QStringLiteral("-display"), QString::fromStdString(display),
                                                 QStringLiteral("-solid"), QString::fromLatin1(colour)});
    ASSERT_TRUE(xsetroot.waitForFinished(kWaitMs));
    ASSERT_EQ(xsetroot.exitCode(), 0);
}

TEST_F(X11RootDesktopTest, ColourSetWhileTheClockIsUpIsReplacedByTheClockAndComesBackAtClose)
{
    const std::uint32_t startupWallpaper = ForeignWallpaper(kMagenta);
    X11RootDesktop desktop(display());
    const std::string startup = desktop.currentWallpaper();
    // No such file is ever made; the pixels travel inside ClockPicture, and an install that needed
    // the file would fail the test.
    const std::string file = scratch.programDir() + "never-written.bmp";
    const QImage a = Picture(40, 20, 0), b = Picture(40, 20, 50);
    desktop.install(ClockPicture(file, a));
    SetSolidRoot(display(), "#00ff00");
    ASSERT_EQ(Pixel(0, 0), kGreen);

    // The next minute changes a corner of the picture only.
    desktop.install(ClockPicture(file, b, QRegion(0, 0, 2, 2)));
    EXPECT_EQ(Pixel(0, 0), kBlack) << "the clock did not come back";
    // Screen pixel (150, 115) is picture pixel (10, 5), since the picture starts at (140, 110).
    // That lies outside the 2 by 2 region named as changed, so the whole picture has to be drawn
    // again once something else has covered it.
    EXPECT_EQ(Pixel(150, 115), b.pixel(10, 5) & 0xffffff) << "only the changed part of the clock came back";

    desktop.restore(startup);
    // The startup text names the magenta wallpaper, yet the colour set later is the user's latest
    // choice and is what comes back.
    EXPECT_EQ(Pixel(0, 0), kGreen) << "the colour set while the clock was up was lost";
    EXPECT_EQ(Pixel(150, 115), kGreen);
    EXPECT_EQ(Property("_XROOTPMAP_ID"), 0u);
    EXPECT_TRUE(Exists(startupWallpaper));
}

TEST_F(X11RootDesktopTest, MinutesGoThroughOneKeptConnection)
{
    // Already counts the fixture's connection, so only the difference at the end says what the
    // desktop opened.
    const int before = xvfb->ConnectionsOfThisProcess();
    const std::string file = scratch.programDir() + "never-written.bmp";
    {
        // The scope closes the desktop before the second count, so connections made while
        // restoring or closing are included.
        X11RootDesktop desktop(display());
        const std::string startup = desktop.currentWallpaper();
        for (int minute = 0; minute < 5; ++minute)
            desktop.install(ClockPicture(file, Picture(40, 20, minute), QRegion(0, 0, 40, 20)));
        desktop.restore(startup);
    }
    // One kept, and one for the pixmap that outlives Kuvelo.
    EXPECT_EQ(xvfb->ConnectionsOfThisProcess() - before, 2);
}

// hsetroot, like feh and Esetroot, frees the wallpaper it replaces by
// killing the client that made it.
TEST_F(X11RootDesktopTest, ToolThatFreesTheClockItReplacesLeavesTheNextMinuteWorking)
{
    X11RootDesktop desktop(display());
    const std::string startup = desktop.currentWallpaper();
    const std::string file = scratch.programDir() + "never-written.bmp";
    desktop.install(ClockPicture(file, Picture(40, 20, 0)));
    const std::uint32_t clock = Property("_XROOTPMAP_ID");
    QProcess hsetroot;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // hsetroot is told its display through the environment, not by an option, so the variable must
    // point to the private server and not to the session's own.
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display()));
    hsetroot.setProcessEnvironment(environment);
    hsetroot.start(QStringLiteral("hsetroot"), {QStringLiteral("-solid"), QStringLiteral("#0000ff")});
    ASSERT_TRUE(hsetroot.waitForFinished(kWaitMs));
    const std::uint32_t chosen = Property("_XROOTPMAP_ID");
    ASSERT_NE(chosen, clock);
    // Killing the client behind the pixmap id also frees what that client had kept in the server,
    // so the clock is gone without Kuvelo's doing.
    EXPECT_FALSE(Exists(clock)) << "the replaced clock stayed in the server";

    // Only a corner is named as changed, but the pixmap it would be drawn into no longer exists.
    // The install has to make a new one and draw the whole picture, over a connection that
    // survived the kill.
    desktop.install(ClockPicture(file, Picture(40, 20, 1), QRegion(0, 0, 2, 2)));
    EXPECT_EQ(Pixel(0, 0), kBlack) << "the clock did not come back";
    desktop.restore(startup);
    // hsetroot's pixmap was on the root before the clock came back, so it has become the wallpaper
    // to return to, ahead of the one noted at startup.
    EXPECT_EQ(Property("_XROOTPMAP_ID"), chosen);
    EXPECT_EQ(Pixel(0, 0), kBlue);
}

TEST_F(X11RootDesktopTest, AClockLeftByARunThatDiedIsGivenBackOnlyWhereOneWasLeft)
{
    const std::uint32_t users = ForeignWallpaper(kMagenta);
    {
        // Destroyed without a restore, which leaves the clock on the root and the record in the
        // program folder, as a run that died would.
        CrashSafeDesktop died(std::make_unique<X11RootDesktop>(display()), scratch.programDir());
        died.recover();
        died.install(SmallBitmap());
    }
    ASSERT_NE(Property("_XROOTPMAP_ID"), users);
    CrashSafeDesktop next(std::make_unique<X11RootDesktop>(display()), scratch.programDir());
    next.recover();
    // Needs recover first: that is where this object learns from the record that a clock was left
    // and what it replaced.
    next.giveBackLeftClock();
    EXPECT_EQ(Property("_XROOTPMAP_ID"), users);
    EXPECT_EQ(Pixel(150, 115), kMagenta);
    EXPECT_FALSE(std::filesystem::exists(next.recordFile())) << "the crash record stayed";

    // A start that found no clock of a dead run leaves the root alone.
    const QByteArray before = RootDump();
    // Uses the same program folder, whose record has just been removed, so there is nothing to
    // give back.
    CrashSafeDesktop clean(std::make_unique<X11RootDesktop>(display()), scratch.programDir());
    clean.recover();
    clean.giveBackLeftClock();
    EXPECT_TRUE(RootDump() == before);
}

TEST_F(X11RootDesktopTest, TheUsersPixmapIsTheBaseAndAWholeScreenShowsOneToOne)
{
    X11RootDesktop desktop(display());
    const std::optional<UserWallpaper> none = desktop.usersWallpaper(desktop.currentWallpaper());
    ASSERT_TRUE(none);
    // The optional holds a value but its image is null: having no pixmap is a valid answer, not a
    // failure to read one.
    EXPECT_TRUE(none->pixels.isNull()) << "no pixmap: the colour alone";

    ForeignWallpaper(kMagenta);
    const std::string startup = desktop.currentWallpaper();
    const std::optional<UserWallpaper> users = desktop.usersWallpaper(startup);
    ASSERT_TRUE(users && !users->pixels.isNull());
    EXPECT_EQ(users->pixels.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(users->pixels.pixel(7, 7) & 0xffffff, kMagenta);
    EXPECT_EQ(users->style, WallpaperStyle::Spanned);

    // The whole screen goes up from the origin, not centred on each monitor.
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    screen.fill(qRgb(0, 0, 0xff));
    screen.setPixel(0, 0, qRgb(0, 0xff, 0));
    ClockPicture whole(bitmap, screen);
    // Without this flag the picture would be placed at the centre of each monitor; with it,
    // picture and screen coordinates are the same.
    whole.wholeScreen = true;
    desktop.install(whole);
    EXPECT_EQ(Pixel(0, 0), 0x00ff00u);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kBlue);
    // Read once for each pixmap: the clock up, the user's stays the base.
    EXPECT_EQ(desktop.usersWallpaper(startup)->pixels.cacheKey(), users->pixels.cacheKey());

    // A picture the user sets over the clock is the base from then on.
    ForeignWallpaper(kBlue);
    EXPECT_EQ(desktop.usersWallpaper(startup)->pixels.pixel(7, 7) & 0xffffff, kBlue);
    desktop.restore(startup);
}

// Two copies of Kuvelo on one display, each with its own program folder (and
// runtime folder, so neither knows of the other), take turns on the root.
class X11TwoCopiesTest : public X11RootDesktopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(X11TwoCopiesTest, LeaveTheUsersWallpaperAndNoClockBehind)
{
    const bool firstClosesFirst = GetParam();
    const std::uint32_t users = ForeignWallpaper(kMagenta);
    test::Scratch otherScratch;
    CrashSafeDesktop first(std::make_unique<X11RootDesktop>(display()), scratch.programDir());
    CrashSafeDesktop second(std::make_unique<X11RootDesktop>(display()), otherScratch.programDir());

    const std::string firstStartup = first.recover();
    first.install(SmallBitmap());
    // Gathers the pixmap on the root after each change, so that the end of the test can check each
    // of them for having been freed.
    std::vector<std::uint32_t> clocks{Property("_XROOTPMAP_ID")};
    // Read while the first copy's clock is on the root, so the wallpaper this copy finds at its
    // start is not simply the user's.
    const std::string secondStartup = second.recover();
    second.install(otherScratch.programDir() + "Kuvelo.bmp");  // a missing file: nothing changes
    QImage other(30, 30, QImage::Format_RGB32);
    other.fill(Qt::yellow);
    second.install(ClockPicture(otherScratch.programDir() + "Kuvelo.bmp", other));
    clocks.push_back(Property("_XROOTPMAP_ID"));
    // The path alone is enough here, since SmallBitmap wrote the file earlier in the test.
    first.install(bitmap);
    clocks.push_back(Property("_XROOTPMAP_ID"));
    second.install(ClockPicture(otherScratch.programDir() + "Kuvelo.bmp", other));
    clocks.push_back(Property("_XROOTPMAP_ID"));

    // The order matters: the copy that closes first may do so while the other's clock is up, and
    // the last one has to end at the user's wallpaper and not at a clock that has been freed.
    if (firstClosesFirst) {
        first.restore(firstStartup);
        second.restore(secondStartup);
    } else {
        second.restore(secondStartup);
        first.restore(firstStartup);
    }
    EXPECT_EQ(Property("_XROOTPMAP_ID"), users);
    EXPECT_EQ(Property("ESETROOT_PMAP_ID"), users);
    EXPECT_EQ(Pixel(150, 115), kMagenta) << "a frozen clock was left on the root";
    for (const std::uint32_t clock : clocks)
        EXPECT_FALSE(Exists(clock)) << "clock pixmap " << clock << " stayed in the server";
    EXPECT_TRUE(Exists(users));
}

// Bool supplies false and true, so both closing orders are run.
INSTANTIATE_TEST_SUITE_P(EitherOrder, X11TwoCopiesTest, ::testing::Bool());

// A wide screen with two RandR monitors side by side.
class X11TwoMonitorsTest : public X11RootDesktopTest {
protected:
    void SetUp() override
    {
        Start(2 * kWidth, kHeight);
        // A geometry gives pixels and millimetres for each side, then the offset:
        // 320/0x240/0+320+0 is 320 by 240 pixels starting at column 320, with no physical size
        // stated.
        SetMonitors({QStringLiteral("320/0x240/0+0+0"), QStringLiteral("320/0x240/0+320+0")});
    }
};

TEST_F(X11TwoMonitorsTest, OneCopyAtTheCentreOfEachMonitor)
{
    X11RootDesktop desktop(display());
    desktop.install(SmallBitmap());
    // The second copy starts at 140 + 320 = 460, which is the centre of the right monitor and not
    // of the whole screen.
    for (const int left : {140, 140 + kWidth}) {
        EXPECT_EQ(Pixel(left, 110), kGreen) << left;
        EXPECT_EQ(Pixel(left + 1, 111), kRed) << left;
        EXPECT_EQ(Pixel(left + 39, 129), kBlue) << left;
        EXPECT_EQ(Pixel(left - 1, 110), kBlack) << left;
    }
    EXPECT_EQ(Pixel(kWidth - 1, 120), kBlack) << "the seam";
    EXPECT_EQ(Pixel(kWidth, 120), kBlack) << "the seam";
}

TEST_F(X11TwoMonitorsTest, AWholeScreenPictureGoesUpOnceOneToOne)
{
    QImage screen(2 * kWidth, kHeight, QImage::Format_RGB32);
    // The screen is wider than 256, so green counts the full 256s of the column; red alone would
    // repeat and hide a copy drawn twice.
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.setPixel(x, y, qRgb(x % 256, x / 256, y % 256));
    ClockPicture whole(bitmap, screen);
    whole.wholeScreen = true;
    // The monitors are named as well, and the picture must still go up only once.
    whole.monitors = {QRect(0, 0, kWidth, kHeight), QRect(kWidth, 0, kWidth, kHeight)};
    X11RootDesktop desktop(display());
    desktop.install(whole);
    const auto at = [](int x, int y) { return std::uint32_t((x % 256) << 16 | (x / 256) << 8 | y % 256); };
    for (const QPoint p : {QPoint(0, 0), QPoint(kWidth - 1, 7), QPoint(kWidth, 7), QPoint(2 * kWidth - 1, kHeight - 1)})
        EXPECT_EQ(Pixel(p.x(), p.y()), at(p.x(), p.y())) << p.x() << "," << p.y();
}

TEST_F(X11TwoMonitorsTest, PictureLargerThanAMonitorIsCutAtItsEdge)
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, x / 256, y % 256));
    X11RootDesktop desktop(display());
    desktop.install(ClockPicture(bitmap, image));
    // Each copy starts 40 columns and 30 rows into the picture.
    const auto at = [](int x, int y) { return std::uint32_t((x % 256) << 16 | (x / 256) << 8 | y % 256); };
    // Half the excess is cut on each side of a monitor, 40 columns and 30 rows, so the last
    // visible pixel is (40 + 319, 30 + 239) = (359, 269).
    EXPECT_EQ(Pixel(0, 0), at(40, 30));
    EXPECT_EQ(Pixel(kWidth - 1, 0), at(359, 30));
    EXPECT_EQ(Pixel(kWidth, 0), at(40, 30)) << "the left copy ran over onto the right monitor";
    EXPECT_EQ(Pixel(2 * kWidth - 1, kHeight - 1), at(359, 269));
}

// A screen that RandR grows and shrinks while the clock is up, as a new
// resolution or an arrangement of monitors does: Xvfb's framebuffer is the
// largest it may grow to, and its one output starts at a mode of half that.
class X11ResizedScreenTest : public X11RootDesktopTest {
protected:
    void SetUp() override
    {
        // The server starts at the largest size it will need, because its framebuffer cannot grow
        // beyond that later; SetUp then shrinks the screen to half the width.
        Start(2 * kWidth, kHeight);
        // The words after the name are a clock rate, four horizontal timings and four vertical
        // ones. The first of each four is the visible size, 320 by 240.
        Xrandr({QStringLiteral("--newmode"), QStringLiteral("half"), QStringLiteral("10"), QStringLiteral("320"),
                QStringLiteral("320"), QStringLiteral("320"), QStringLiteral("320"), QStringLiteral("240"),
                QStringLiteral("240"), QStringLiteral("240"), QStringLiteral("240")});
        Xrandr({QStringLiteral("--addmode"), QStringLiteral("screen"), QStringLiteral("half")});
        Resize(QStringLiteral("half"), QStringLiteral("320x240"));
    }

    void Resize(const QString& mode, const QString& screen)
    {
        // Mode and screen size change in one call, so the output never reaches beyond the screen
        // on the way.
        Xrandr({QStringLiteral("--output"), QStringLiteral("screen"), QStringLiteral("--mode"), mode,
                QStringLiteral("--fb"), screen});
    }
};

TEST_F(X11ResizedScreenTest, EachInstallIsMadeForTheScreenAsItIsNow)
{
    // One kept connection throughout: its setup data keep the first size.
    X11RootDesktop desktop(display());
    desktop.install(SmallBitmap());
    ASSERT_EQ(PixmapSize(Property("_XROOTPMAP_ID")), QSize(kWidth, kHeight));

    // A larger screen with the monitor as it was: the pixmap grows, and the
    // part of the screen where no monitor is stays black, with no copy of a
    // smaller pixmap repeated over it.
    Xrandr({QStringLiteral("--fb"), QStringLiteral("640x240")});
    desktop.install(bitmap);
    EXPECT_EQ(PixmapSize(Property("_XROOTPMAP_ID")), QSize(2 * kWidth, kHeight));
    // The monitor still covers only the left 320 columns, so the picture stays at column 140,
    // although the screen is now 640 wide.
    EXPECT_EQ(Pixel(140, 110), kGreen);
    EXPECT_EQ(Pixel(140 + kWidth, 110), kBlack);

    // The monitor grows with it: one copy at its new centre.
    Resize(QStringLiteral("640x240"), QStringLiteral("640x240"));
    desktop.install(bitmap);
    // Centred on the wider monitor: (640 - 40) / 2 = 300. The old place at column 140 has to be
    // black again.
    EXPECT_EQ(Pixel(300, 110), kGreen);
    EXPECT_EQ(Pixel(140, 110), kBlack);

    Resize(QStringLiteral("half"), QStringLiteral("320x240"));
    desktop.install(bitmap);
    EXPECT_EQ(PixmapSize(Property("_XROOTPMAP_ID")), QSize(kWidth, kHeight));
    EXPECT_EQ(Pixel(140, 110), kGreen);
}

TEST_F(X11ResizedScreenTest, TheUsersPixelsAreTheirPixmapAsTheRootShowsItAtEachSize)
{
    ForeignWallpaper(kMagenta);
    X11RootDesktop desktop(display());
    const std::string startup = desktop.currentWallpaper();
    // Holding the image keeps its data alive, so its cache key can be compared with the later one.
    const QImage first = desktop.usersWallpaper(startup)->pixels;
    ASSERT_EQ(first.size(), QSize(kWidth, kHeight));

    // The root repeats the smaller pixmap over a larger screen.
    Resize(QStringLiteral("640x240"), QStringLiteral("640x240"));
    const QImage grown = desktop.usersWallpaper(startup)->pixels;
    ASSERT_EQ(grown.size(), QSize(2 * kWidth, kHeight));
    // Column 327 lies in the second repetition, where a plain read of the 320 wide pixmap would
    // have no pixel to give.
    EXPECT_EQ(grown.pixel(kWidth + 7, 7) & 0xffffff, kMagenta);
    // The pixmap is the same but the screen is not, so the image read earlier must not be handed
    // out again.
    EXPECT_NE(grown.cacheKey(), first.cacheKey());

    Resize(QStringLiteral("half"), QStringLiteral("320x240"));
    EXPECT_EQ(desktop.usersWallpaper(startup)->pixels.size(), QSize(kWidth, kHeight));
}

// The screens a minute's install is checked on.
struct Screen {
    const char* name;
    int width, height, depth;
    QStringList monitors;  // empty: RandR's own single monitor
};
// GoogleTest finds this by its name and uses it to print the parameter in its messages.
void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

class X11ChangedPartTest : public X11RootDesktopTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override
    {
        const Screen& screen = GetParam();
        Start(screen.width, screen.height, screen.depth);
        if (!screen.monitors.isEmpty())
            SetMonitors(screen.monitors);
    }
};

TEST_P(X11ChangedPartTest, DrawingOnlyTheChangedPartsGivesTheFullInstallsPixels)
{
    // The file is never read: the pixels come with it.
    const std::string file = scratch.programDir() + "never-written.bmp";
    // Odd sizes leave an odd remainder when centred and make rows that do not end on even
    // boundaries at 16 bits.
    const QImage a = Picture(201, 151, 0);
    QImage b = a;
    QRegion changed;
    // Inside, across the picture's edge, and in a corner that may lie off a monitor.
    for (const QRect& part : {QRect(20, 30, 41, 17), QRect(190, 140, 30, 30), QRect(0, 0, 5, 3)}) {
        // The second part reaches past the picture: of its 30 by 30 pixels only 11 by 11 lie
        // inside 201 by 151. Only those are painted, but the region handed to install keeps the
        // full part, so install has to cut it itself.
        const QRect inside = part & b.rect();
        const QImage patch = Picture(inside.width(), inside.height(), 99);
        for (int y = 0; y < inside.height(); ++y)
            for (int x = 0; x < inside.width(); ++x)
                b.setPixel(inside.x() + x, inside.y() + y, patch.pixel(x, y));
        changed += part;
    }

    X11RootDesktop desktop(display());
    desktop.install(ClockPicture(file, a));
    const std::uint32_t pixmap = Property("_XROOTPMAP_ID");
    ASSERT_TRUE(Exists(pixmap));
    desktop.install(ClockPicture(file, b, changed));
    // The size is unchanged, so the changed parts are drawn into the pixmap already on the root.
    EXPECT_EQ(Property("_XROOTPMAP_ID"), pixmap) << "a new pixmap for a minute of the same size";
    EXPECT_EQ(Property("ESETROOT_PMAP_ID"), pixmap);
    const QByteArray partial = RootDump();

    // A second desktop knows nothing of the first one's picture and draws all of it, which gives
    // the reference to compare the partial drawing with.
    X11RootDesktop fresh(display());
    fresh.install(ClockPicture(file, b));
    EXPECT_NE(Property("_XROOTPMAP_ID"), pixmap);
    EXPECT_FALSE(Exists(pixmap));
    EXPECT_TRUE(RootDump() == partial) << "the changed parts differ from a full install";
}

// The second screen has rows of 321 two-byte pixels, 642 bytes, which is not a multiple of four,
// so padding at the end of a row matters there. The names become part of the test names, so they
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Screens, X11ChangedPartTest,
    ::testing::Values(Screen{"TwoMonitors24Bit", 2 * kWidth, kHeight, 24,
                             {QStringLiteral("320/0x240/0+0+0"), QStringLiteral("320/0x240/0+320+0")}},
                      Screen{"OddWidth16Bit", 321, 161, 16, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(X11RootDesktopTest, AnInstallThatFailedIsNeverBuiltOnByTheNextChanges)
{
    const std::string file = scratch.programDir() + "never-written.bmp";
    const QImage a = Picture(41, 21, 0), b = Picture(41, 21, 50);
    X11RootDesktop desktop(display());
    desktop.install(ClockPicture(file, a));
    desktop.install(file);  // unreadable: this minute never reaches the root
    // The region describes the change since the failed minute, while the root still shows the
    // picture before it. Drawing only the 2 by 2 corner would leave the rest of the old picture,
    // so this install has to draw everything.
    desktop.install(ClockPicture(file, b, QRegion(0, 0, 2, 2)));
    const QByteArray afterFailure = RootDump();

    // Draws the same picture in full, as the reference for the dump taken above.
    X11RootDesktop fresh(display());
    fresh.install(ClockPicture(file, b));
    EXPECT_TRUE(RootDump() == afterFailure) << "the changes went onto the picture before the failed minute";
}

class X11SixteenBitTest : public X11RootDesktopTest {
protected:
    void SetUp() override { Start(kWidth, kHeight, 16); }
};

TEST_F(X11SixteenBitTest, ClockIsConvertedToTheScreensDepth)
{
    // A single row of three pixels covers a pure channel, a mixed colour whose low bits are lost,
    // and white.
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0x12, 0x34, 0x56));
    image.setPixel(2, 0, qRgb(255, 255, 255));
    X11RootDesktop desktop(display());
    desktop.install(ClockPicture(bitmap, image));
    // 5-6-5 bits: the top bits of each channel.
    constexpr int left = (kWidth - 3) / 2, top = (kHeight - 1) / 2;
    EXPECT_EQ(Pixel(left, top), 0xf800u);
    // The mixed colour keeps 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10, which pack to
    // 0x1000 + 0x1a0 + 0xa = 0x11aa.
    EXPECT_EQ(Pixel(left + 1, top), std::uint32_t(0x12 >> 3 << 11 | 0x34 >> 2 << 5 | 0x56 >> 3));
    EXPECT_EQ(Pixel(left + 2, top), 0xffffu);
    EXPECT_EQ(Pixel(0, 0), 0u);
}

}  // namespace
}  // namespace kuvelo
