#include "platform/desktop/X11RootDesktop.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "DesktopTestSupport.h"
#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kWaitMs = 10000;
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
    Xvfb(int width, int height)
    {
        const QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                    QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-wr")};
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.start(QStringLiteral("Xvfb"), arguments);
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

private:
    QProcess server_;
    std::string display_;
};

class X11RootDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override { Start(kWidth, kHeight); }

    void Start(int width, int height)
    {
        xvfb = std::make_unique<Xvfb>(width, height);
        ASSERT_FALSE(display().empty()) << "Xvfb did not start";
        connection.reset(xcb_connect(display().c_str(), nullptr));
        ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
        root = xcb_setup_roots_iterator(xcb_get_setup(c())).data->root;
    }

    xcb_connection_t* c() const { return connection.get(); }
    const std::string& display() const { return xvfb->display(); }

    xcb_atom_t Atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c(), xcb_intern_atom(c(), 0, std::strlen(name), name), nullptr), &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    // The pixmap a root atom names; 0 when the atom is not set.
    std::uint32_t Property(const char* name)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                c(), xcb_get_property(c(), 0, root, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        return *static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
    }

    bool Exists(std::uint32_t pixmap)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
            xcb_get_geometry_reply(c(), xcb_get_geometry(c(), pixmap), nullptr), &std::free);
        return reply != nullptr;
    }

    std::uint32_t Pixel(int x, int y)
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(c(), xcb_get_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u), nullptr),
            &std::free);
        if (!reply)
            return 0xdeadbeef;
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, xcb_get_image_data(reply.get()), sizeof pixel);
        return pixel & 0xffffff;
    }

    // Another client's wallpaper, kept by the server as root-setting tools do.
    std::uint32_t ForeignWallpaper(std::uint32_t colour)
    {
        Connection other(xcb_connect(display().c_str(), nullptr));
        xcb_connection_t* o = other.get();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(o)).data;
        const xcb_pixmap_t pixmap = xcb_generate_id(o);
        xcb_create_pixmap(o, screen->root_depth, pixmap, root, kWidth, kHeight);
        const xcb_gcontext_t gc = xcb_generate_id(o);
        xcb_create_gc(o, gc, pixmap, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t all{0, 0, kWidth, kHeight};
        xcb_poly_fill_rectangle(o, pixmap, gc, 1, &all);
        xcb_set_close_down_mode(o, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
        for (const char* atom : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
            xcb_change_property(o, XCB_PROP_MODE_REPLACE, root, Atom(atom), XCB_ATOM_PIXMAP, 32, 1, &pixmap);
        xcb_change_window_attributes(o, root, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_clear_area(o, 0, root, 0, 0, 0, 0);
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
        image.setPixel(0, 0, qRgb(0, 255, 0));
        EXPECT_TRUE(image.save(QString::fromStdString(bitmap), "BMP"));
        return bitmap;
    }

    std::unique_ptr<Xvfb> xvfb;
    Connection connection;
    xcb_window_t root = XCB_NONE;
    test::Scratch scratch;
    const std::string bitmap = scratch.programDir() + "Kuvelo.bmp";
};

TEST_F(X11RootDesktopTest, ShowsTheBitmapCentredOnBlackInAPixmapThatOutlivesKuvelo)
{
    {
        X11RootDesktop desktop(display());
        desktop.install(SmallBitmap());
    }
    // Centred: (320 - 40) / 2 = 140, (240 - 20) / 2 = 110.
    EXPECT_EQ(Pixel(140, 110), kGreen);
    EXPECT_EQ(Pixel(141, 111), kRed);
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
    EXPECT_TRUE(NamesClockBitmap(next.currentWallpaper(), scratch.programDir()));
}

TEST_F(X11RootDesktopTest, LargerBitmapIsCroppedAroundItsCentre)
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 7));
    ASSERT_TRUE(image.save(QString::fromStdString(bitmap), "BMP"));
    X11RootDesktop desktop(display());
    desktop.install(bitmap);
    // The screen shows the bitmap from (40, 30) on.
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {100, 120}, {0, 239}, {319, 239}}) {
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
    constexpr int kWidth = kSide - 2;
    QImage image(kWidth, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + kWidth, qRgb(y % 256, y / 256, 9));
    }
    ASSERT_TRUE(image.save(QString::fromStdString(bitmap), "BMP"));
    X11RootDesktop desktop(display());
    desktop.install(bitmap);
    const int left = (kSide - kWidth) / 2;
    for (const int y : {0, 1000, 1996, 1997, 1998, 2099}) {
        EXPECT_EQ(Pixel(left, y), std::uint32_t((y % 256) << 16 | (y / 256) << 8 | 9)) << y;
        EXPECT_EQ(Pixel(left - 1, y), kBlack) << y;
    }
}

TEST_F(X11RootDesktopTest, FreesItsOwnPixmapButNeverAnotherClients)
{
    const std::uint32_t users = ForeignWallpaper(kMagenta);
    X11RootDesktop desktop(display());
    const std::string startup = desktop.currentWallpaper();

    desktop.install(SmallBitmap());
    const std::uint32_t first = Property("_XROOTPMAP_ID");
    desktop.install(bitmap);
    const std::uint32_t second = Property("_XROOTPMAP_ID");
    EXPECT_NE(first, second);
    EXPECT_FALSE(Exists(first)) << "Kuvelo's previous clock was not freed";
    EXPECT_TRUE(Exists(second));
    EXPECT_TRUE(Exists(users)) << "another client's wallpaper was freed";

    desktop.restore(startup);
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
    desktop.install(scratch.programDir() + "missing.bmp");
    EXPECT_EQ(Property("_XROOTPMAP_ID"), 0u);

    desktop.install(SmallBitmap());
    const std::uint32_t clock = Property("_XROOTPMAP_ID");
    ASSERT_TRUE(Exists(clock));

    desktop.restore(startup);
    EXPECT_EQ(Property("_XROOTPMAP_ID"), 0u);
    EXPECT_EQ(Property("ESETROOT_PMAP_ID"), 0u);
    EXPECT_FALSE(Exists(clock));
    EXPECT_EQ(Pixel(0, 0), kWhite);
    EXPECT_EQ(Pixel(150, 115), kWhite);
}

TEST_F(X11RootDesktopTest, RecordedPixmapThatHasGoneGivesTheDefaultBack)
{
    X11RootDesktop desktop(display());
    const std::string startup = desktop.currentWallpaper();
    desktop.install(SmallBitmap());
    desktop.restore("{\"pixmap\":" + std::to_string(Property("_XROOTPMAP_ID") + 12345) + "}");
    EXPECT_EQ(Property("_XROOTPMAP_ID"), 0u);
    EXPECT_EQ(Pixel(150, 115), kWhite);
}

}  // namespace
}  // namespace kuvelo
