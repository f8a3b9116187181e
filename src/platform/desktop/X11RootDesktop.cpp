#include "platform/desktop/X11RootDesktop.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace kuvelo {

namespace {

constexpr const char* kRootPixmapAtom = "_XROOTPMAP_ID";
constexpr const char* kSetRootAtom = "ESETROOT_PMAP_ID";
// Kuvelo's own marks: which root pixmap is a clock of ours, and its file.
constexpr const char* kOwnPixmapAtom = "_KUVELO_PMAP_ID";
constexpr const char* kOwnFileAtom = "_KUVELO_CLOCK_BITMAP";
constexpr const char* kUtf8StringAtom = "UTF8_STRING";
constexpr std::uint32_t kPixelBits = 32;
constexpr std::size_t kPutImageHeader = sizeof(xcb_put_image_request_t);

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// One short-lived connection to the server and its screen.
struct Server {
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    xcb_screen_t* screen = nullptr;
    xcb_atom_t rootPixmap = XCB_NONE, setRoot = XCB_NONE, ownPixmap = XCB_NONE, ownFile = XCB_NONE,
               utf8String = XCB_NONE;

    xcb_connection_t* c() const { return connection.get(); }
    xcb_window_t root() const { return screen->root; }
};

xcb_atom_t Intern(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

std::optional<Server> Connect(const std::string& display)
{
    int screenNumber = 0;
    Server server;
    server.connection.reset(xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber));
    if (xcb_connection_has_error(server.c())) {
        qWarning("Kuvelo: cannot connect to the X display");
        return std::nullopt;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(server.c()));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return std::nullopt;
    server.screen = it.data;
    server.rootPixmap = Intern(server.c(), kRootPixmapAtom);
    server.setRoot = Intern(server.c(), kSetRootAtom);
    server.ownPixmap = Intern(server.c(), kOwnPixmapAtom);
    server.ownFile = Intern(server.c(), kOwnFileAtom);
    server.utf8String = Intern(server.c(), kUtf8StringAtom);
    return server;
}

std::uint32_t ReadPixmap(const Server& server, xcb_atom_t atom)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        server.c(), xcb_get_property(server.c(), 0, server.root(), atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_NONE;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::string ReadText(const Server& server, xcb_atom_t atom)
{
    constexpr std::uint32_t kMaxWords = 4096;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        server.c(), xcb_get_property(server.c(), 0, server.root(), atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxWords),
        nullptr));
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
}

// Whether the pixmap exists and can be the root's background.
bool UsableBackground(const Server& server, std::uint32_t pixmap)
{
    if (pixmap == XCB_NONE)
        return false;
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(server.c(), xcb_get_geometry(server.c(), pixmap), nullptr));
    return geometry && geometry->depth == server.screen->root_depth;
}

void SetPixmapProperty(const Server& server, xcb_atom_t atom, std::uint32_t pixmap)
{
    xcb_change_property(server.c(), XCB_PROP_MODE_REPLACE, server.root(), atom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
}

// Sends everything and waits until the server has done it; false when the
// server reported an error on the way.
bool RoundTrip(const Server& server)
{
    const Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(server.c(), xcb_get_input_focus(server.c()), nullptr));
    bool ok = reply != nullptr;
    while (xcb_generic_event_t* event = xcb_poll_for_event(server.c())) {
        if (event->response_type == 0) {
            qWarning("Kuvelo: the X server refused a request (error %d)",
                     reinterpret_cast<xcb_generic_error_t*>(event)->error_code);
            ok = false;
        }
        std::free(event);
    }
    return ok;
}

// How the screen stores a pixel: the root visual's channel masks and the
// server's byte order. nullopt for anything but 32-bit pixels of a true-colour visual.
struct PixelFormat {
    std::uint32_t red, green, blue;
    bool msbFirst;
};

std::optional<PixelFormat> RootPixelFormat(const Server& server)
{
    const xcb_setup_t* setup = xcb_get_setup(server.c());
    bool thirtyTwo = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == server.screen->root_depth)
            thirtyTwo = f.data->bits_per_pixel == kPixelBits;
    if (!thirtyTwo)
        return std::nullopt;
    for (auto d = xcb_screen_allowed_depths_iterator(server.screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != server.screen->root_depth)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != server.screen->root_visual)
                continue;
            if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR && v.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                return std::nullopt;
            return PixelFormat{v.data->red_mask, v.data->green_mask, v.data->blue_mask,
                               setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST};
        }
    }
    return std::nullopt;
}

std::uint32_t Channel(int value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const std::uint32_t scaled = bits >= 8 ? std::uint32_t(value) << (bits - 8) : std::uint32_t(value) >> (8 - bits);
    return (scaled << shift) & mask;
}

// Where the bitmap stands when centred on the screen, cut to the screen.
struct Placement {
    int left, top;        // on the screen
    int fromX, fromY;     // in the bitmap
    int width, height;    // of the part shown
};

Placement Centre(const QImage& bitmap, int screenWidth, int screenHeight)
{
    const int left = (screenWidth - bitmap.width()) / 2;
    const int top = (screenHeight - bitmap.height()) / 2;
    Placement p{std::max(0, left), std::max(0, top), std::max(0, -left), std::max(0, -top), 0, 0};
    p.width = std::max(0, std::min(screenWidth, left + bitmap.width()) - p.left);
    p.height = std::max(0, std::min(screenHeight, top + bitmap.height()) - p.top);
    return p;
}

// The part of the bitmap shown, in the server's pixel bytes.
std::vector<std::uint8_t> ShownPixels(const QImage& bitmap, const Placement& shown, const PixelFormat& format)
{
    std::vector<std::uint8_t> bytes(std::size_t(shown.width) * shown.height * 4);
    const QImage image = bitmap.convertToFormat(QImage::Format_RGB32);
    std::uint8_t* out = bytes.data();
    for (int y = 0; y < shown.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(shown.fromY + y)) + shown.fromX;
        for (int x = 0; x < shown.width; ++x, out += 4) {
            const QRgb rgb = line[x];
            const std::uint32_t pixel = Channel(qRed(rgb), format.red) | Channel(qGreen(rgb), format.green) |
                                        Channel(qBlue(rgb), format.blue);
            for (int i = 0; i < 4; ++i)
                out[format.msbFirst ? 3 - i : i] = std::uint8_t(pixel >> (8 * i));
        }
    }
    return bytes;
}

// A new screen-sized pixmap with the bitmap centred on black; XCB_NONE on
// failure (nothing is left behind then). Only the bitmap's own pixels travel
// to the server: the black is a fill.
std::uint32_t MakePixmap(const Server& server, const QImage& bitmap)
{
    const std::optional<PixelFormat> format = RootPixelFormat(server);
    if (!format) {
        qWarning("Kuvelo: the X screen has no 32-bit true-colour pixels");
        return XCB_NONE;
    }
    const int width = server.screen->width_in_pixels;
    const int height = server.screen->height_in_pixels;
    const Placement shown = Centre(bitmap, width, height);
    const std::vector<std::uint8_t> pixels = ShownPixels(bitmap, shown, *format);

    const std::size_t stride = std::size_t(shown.width) * 4;
    const std::size_t maxRequest = std::size_t(xcb_get_maximum_request_length(server.c())) * 4;
    const std::size_t rowsPerStrip =
        stride == 0 ? 1 : (maxRequest > kPutImageHeader ? (maxRequest - kPutImageHeader) / stride : 0);
    if (rowsPerStrip == 0)
        return XCB_NONE;

    const xcb_pixmap_t pixmap = xcb_generate_id(server.c());
    xcb_create_pixmap(server.c(), server.screen->root_depth, pixmap, server.root(), width, height);
    const xcb_gcontext_t gc = xcb_generate_id(server.c());
    const std::uint32_t black = server.screen->black_pixel;
    xcb_create_gc(server.c(), gc, pixmap, XCB_GC_FOREGROUND, &black);
    const xcb_rectangle_t all{0, 0, std::uint16_t(width), std::uint16_t(height)};
    xcb_poly_fill_rectangle(server.c(), pixmap, gc, 1, &all);
    for (int y = 0; y < shown.height; y += int(rowsPerStrip)) {
        const int rows = std::min(int(rowsPerStrip), shown.height - y);
        xcb_put_image(server.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(shown.width),
                      std::uint16_t(rows), std::int16_t(shown.left), std::int16_t(shown.top + y), 0,
                      server.screen->root_depth, std::uint32_t(stride * rows), &pixels[stride * y]);
    }
    xcb_free_gc(server.c(), gc);
    if (!RoundTrip(server))
        return XCB_NONE;
    return pixmap;
}

void ShowBackground(const Server& server, std::uint32_t pixmap)
{
    xcb_change_window_attributes(server.c(), server.root(), XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(server.c(), 0, server.root(), 0, 0, 0, 0);
}

}  // namespace

X11RootDesktop::X11RootDesktop(std::string display) : display_(std::move(display)) {}

std::string X11RootDesktop::currentWallpaper()
{
    const std::optional<Server> server = Connect(display_);
    if (!server)
        return {};
    const std::uint32_t pixmap = ReadPixmap(*server, server->rootPixmap);
    if (!UsableBackground(*server, pixmap))
        return {};
    QJsonObject text{{QStringLiteral("pixmap"), double(pixmap)}};
    if (ReadPixmap(*server, server->ownPixmap) == pixmap && ReadPixmap(*server, server->setRoot) == pixmap) {
        // A clock left by a Kuvelo that did not restore: ours to free.
        owned_.insert(pixmap);
        text.insert(QStringLiteral("clock"), QString::fromStdString(ReadText(*server, server->ownFile)));
    } else {
        startup_ = pixmap;
    }
    return QJsonDocument(text).toJson(QJsonDocument::Compact).toStdString();
}

void X11RootDesktop::install(const ClockPicture& clock)
{
    const std::string& bitmapFile = clock.file;
    const QImage bitmap(QString::fromStdString(bitmapFile));
    if (bitmap.isNull()) {
        qWarning("Kuvelo: cannot read %s", bitmapFile.c_str());
        return;
    }
    const std::optional<Server> server = Connect(display_);
    if (!server)
        return;
    const std::uint32_t pixmap = MakePixmap(*server, bitmap);
    if (pixmap == XCB_NONE)
        return;
    // The pixmap must outlive this connection and Kuvelo itself.
    xcb_set_close_down_mode(server->c(), XCB_CLOSE_DOWN_RETAIN_PERMANENT);

    xcb_grab_server(server->c());
    const std::uint32_t old = ReadPixmap(*server, server->rootPixmap);
    if (old != XCB_NONE && old != startup_ && owned_.contains(old) && ReadPixmap(*server, server->setRoot) == old &&
        ReadPixmap(*server, server->ownPixmap) == old) {
        // Each clock pixmap is the only resource of its retained client.
        xcb_kill_client(server->c(), old);
        owned_.erase(old);
    }
    SetPixmapProperty(*server, server->rootPixmap, pixmap);
    SetPixmapProperty(*server, server->setRoot, pixmap);
    SetPixmapProperty(*server, server->ownPixmap, pixmap);
    xcb_change_property(server->c(), XCB_PROP_MODE_REPLACE, server->root(), server->ownFile, server->utf8String, 8,
                        std::uint32_t(bitmapFile.size()), bitmapFile.data());
    ShowBackground(*server, pixmap);
    xcb_ungrab_server(server->c());
    owned_.insert(pixmap);
    RoundTrip(*server);
}

void X11RootDesktop::restore(const std::string& wallpaper)
{
    const QJsonObject text = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object();
    const auto target = std::uint32_t(text[QStringLiteral("pixmap")].toDouble());
    const std::optional<Server> server = Connect(display_);
    if (!server)
        return;

    xcb_grab_server(server->c());
    const std::uint32_t current = ReadPixmap(*server, server->rootPixmap);
    const bool ours = current != XCB_NONE && current != startup_ && current != target && owned_.contains(current) &&
                      ReadPixmap(*server, server->setRoot) == current &&
                      ReadPixmap(*server, server->ownPixmap) == current;
    if (UsableBackground(*server, target)) {
        SetPixmapProperty(*server, server->rootPixmap, target);
        SetPixmapProperty(*server, server->setRoot, target);
        ShowBackground(*server, target);
    } else {
        xcb_delete_property(server->c(), server->root(), server->rootPixmap);
        xcb_delete_property(server->c(), server->root(), server->setRoot);
        ShowBackground(*server, XCB_BACK_PIXMAP_NONE);
    }
    xcb_delete_property(server->c(), server->root(), server->ownPixmap);
    xcb_delete_property(server->c(), server->root(), server->ownFile);
    // The clock pixmap is shown no more; left alone it would stay in the
    // server for good.
    if (ours) {
        xcb_kill_client(server->c(), current);
        owned_.erase(current);
    }
    xcb_ungrab_server(server->c());
    RoundTrip(*server);
}

}  // namespace kuvelo
