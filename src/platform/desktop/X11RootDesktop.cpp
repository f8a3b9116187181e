#include "platform/desktop/X11RootDesktop.h"

#include <QImage>
#include <QPainter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegion>
#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace kuvelo {

namespace {

constexpr const char* kRootPixmapAtom = "_XROOTPMAP_ID";
constexpr const char* kSetRootAtom = "ESETROOT_PMAP_ID";
// Kuvelo's own marks: which root pixmap is a clock, its file, and the
// user's pixmap beneath it.
constexpr const char* kOwnPixmapAtom = "_KUVELO_PMAP_ID";
constexpr const char* kOwnFileAtom = "_KUVELO_CLOCK_BITMAP";
constexpr const char* kUserPixmapAtom = "_KUVELO_USER_PMAP_ID";
// A colour set over the clock without a pixmap (xsetroot -solid), as a pixel.
constexpr const char* kUserPixelAtom = "_KUVELO_USER_PIXEL";
constexpr const char* kUtf8StringAtom = "UTF8_STRING";
constexpr std::size_t kPutImageHeader = sizeof(xcb_put_image_request_t);
// RandR 1.5 brought the monitor list.
constexpr std::uint32_t kRandrMajor = 1, kRandrMinor = 5;
// The root's pixels compared with the clock's on a grid of this many points
// a side on each monitor; its middle point lies in the clock.
constexpr int kSampleGrid = 5;

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

}  // namespace

struct X11RootDesktop::Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// The connection to the server and its screen.
struct X11RootDesktop::Server {
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    xcb_screen_t* screen = nullptr;
    xcb_atom_t rootPixmap = XCB_NONE, setRoot = XCB_NONE, ownPixmap = XCB_NONE, ownFile = XCB_NONE,
               userPixmap = XCB_NONE, userPixel = XCB_NONE, utf8String = XCB_NONE;

    xcb_connection_t* c() const { return connection.get(); }
    xcb_window_t root() const { return screen->root; }
};

// The connection that hears the root's properties change, and its socket
// in the thread's event loop.
struct X11RootDesktop::Watch {
    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    xcb_atom_t rootPixmap = XCB_NONE, setRoot = XCB_NONE;
    std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

using Server = X11RootDesktop::Server;

xcb_atom_t Intern(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// The screen's size now, from the root window's geometry: RandR resizes the
// root as the screen grows or shrinks, while the connection's setup data
// keep the size it had when the connection was made.
QSize ScreenSize(const Server& server)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(server.c(), xcb_get_geometry(server.c(), server.root()), nullptr));
    if (!geometry)
        return {server.screen->width_in_pixels, server.screen->height_in_pixels};
    return {geometry->width, geometry->height};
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
    server.userPixmap = Intern(server.c(), kUserPixmapAtom);
    server.userPixel = Intern(server.c(), kUserPixelAtom);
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

std::optional<std::uint32_t> ReadPixel(const Server& server)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        server.c(), xcb_get_property(server.c(), 0, server.root(), server.userPixel, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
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

// The root pixmap shown now, where it is a clock of any Kuvelo (all three
// atoms name it); XCB_NONE otherwise. Only such a pixmap is ever freed: it
// is the one resource of a client that Kuvelo retained for it.
std::uint32_t ShownClock(const Server& server)
{
    const std::uint32_t shown = ReadPixmap(server, server.rootPixmap);
    if (shown == XCB_NONE || ReadPixmap(server, server.setRoot) != shown ||
        ReadPixmap(server, server.ownPixmap) != shown)
        return XCB_NONE;
    return shown;
}

void SetPixmapProperty(const Server& server, xcb_atom_t atom, std::uint32_t pixmap)
{
    xcb_change_property(server.c(), XCB_PROP_MODE_REPLACE, server.root(), atom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
}

// What the user has put over the clock: a pixmap or a colour, whichever came
// last; noting one forgets the other.
void NoteUserPixmap(const Server& server, std::uint32_t pixmap)
{
    SetPixmapProperty(server, server.userPixmap, pixmap);
    xcb_delete_property(server.c(), server.root(), server.userPixel);
}

void NoteUserPixel(const Server& server, std::uint32_t pixel)
{
    xcb_change_property(server.c(), XCB_PROP_MODE_REPLACE, server.root(), server.userPixel, XCB_ATOM_CARDINAL, 32,
                        1, &pixel);
    xcb_delete_property(server.c(), server.root(), server.userPixmap);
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

// The rectangles of the RandR monitors, cut to the screen; the whole screen
// where RandR is missing or names none. Mirrored monitors count once.
std::vector<QRect> Monitors(const Server& server, QSize size)
{
    const QRect screen({0, 0}, size);
    std::vector<QRect> monitors;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(server.c(), &xcb_randr_id);
    if (randr && randr->present) {
        const Reply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
            server.c(), xcb_randr_query_version(server.c(), kRandrMajor, kRandrMinor), nullptr));
        if (version && (version->major_version > kRandrMajor ||
                        (version->major_version == kRandrMajor && version->minor_version >= kRandrMinor))) {
            const Reply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
                server.c(), xcb_randr_get_monitors(server.c(), server.root(), 1), nullptr));
            if (reply) {
                for (auto m = xcb_randr_get_monitors_monitors_iterator(reply.get()); m.rem;
                     xcb_randr_monitor_info_next(&m)) {
                    const QRect rect = QRect(m.data->x, m.data->y, m.data->width, m.data->height) & screen;
                    if (!rect.isEmpty() && std::find(monitors.begin(), monitors.end(), rect) == monitors.end())
                        monitors.push_back(rect);
                }
            }
        }
    }
    if (monitors.empty())
        monitors.push_back(screen);
    return monitors;
}

// How the screen stores a pixel, worked out once per install: the bytes per
// pixel and per row, the server's byte order, and for each 8-bit channel
// value the bits it sets in a pixel.
struct PixelFormat {
    int depth = 0;
    int bytesPerPixel = 0;
    int scanlinePad = 0;  // in bytes
    bool msbFirst = false;
    std::array<std::uint32_t, 256> red{}, green{}, blue{};
    // 32-bit pixels laid out as 0x..RRGGBB in this machine's byte order:
    // the rows of a QImage::Format_RGB32 are already what the server wants.
    bool rowCopy = false;

    int stride(int width) const
    {
        const int bytes = width * bytesPerPixel;
        return (bytes + scanlinePad - 1) / scanlinePad * scanlinePad;
    }
};

// The bits of a channel mask that an 8-bit value sets: its top bits where the
// mask is narrower, shifted up where it is wider.
std::array<std::uint32_t, 256> ChannelTable(std::uint32_t mask)
{
    std::array<std::uint32_t, 256> table{};
    if (mask == 0)
        return table;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    for (std::uint32_t value = 0; value < table.size(); ++value) {
        const std::uint32_t scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
        table[value] = (scaled << shift) & mask;
    }
    return table;
}

std::optional<PixelFormat> RootPixelFormat(const Server& server)
{
    const xcb_setup_t* setup = xcb_get_setup(server.c());
    PixelFormat format;
    format.depth = server.screen->root_depth;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == format.depth) {
            format.bytesPerPixel = f.data->bits_per_pixel / 8;
            format.scanlinePad = f.data->scanline_pad / 8;
            if (f.data->bits_per_pixel % 8 != 0 || f.data->scanline_pad % 8 != 0)
                return std::nullopt;
        }
    if (format.bytesPerPixel < 2 || format.bytesPerPixel > 4 || format.scanlinePad < 1)
        return std::nullopt;
    format.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto d = xcb_screen_allowed_depths_iterator(server.screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != format.depth)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != server.screen->root_visual)
                continue;
            if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR && v.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                return std::nullopt;
            format.red = ChannelTable(v.data->red_mask);
            format.green = ChannelTable(v.data->green_mask);
            format.blue = ChannelTable(v.data->blue_mask);
            format.rowCopy = format.bytesPerPixel == 4 && v.data->red_mask == 0xff0000 &&
                             v.data->green_mask == 0x00ff00 && v.data->blue_mask == 0x0000ff &&
                             format.msbFirst == (std::endian::native == std::endian::big);
            return format;
        }
    }
    return std::nullopt;
}

// One row of the picture in the server's pixel bytes.
void ConvertRow(const QRgb* in, int width, const PixelFormat& format, std::uint8_t* out)
{
    if (format.rowCopy) {
        std::memcpy(out, in, std::size_t(width) * 4);
        return;
    }
    const int n = format.bytesPerPixel;
    for (int x = 0; x < width; ++x, out += n) {
        const QRgb rgb = in[x];
        const std::uint32_t pixel = format.red[qRed(rgb)] | format.green[qGreen(rgb)] | format.blue[qBlue(rgb)];
        for (int i = 0; i < n; ++i)
            out[format.msbFirst ? n - 1 - i : i] = std::uint8_t(pixel >> (8 * i));
    }
}

// Puts the part `from` of the picture (Format_RGB32) into the drawable with
// its top-left corner at `to`, in strips that fit the server's largest
// request. Rows the server can take as they stand go without a copy.
bool Upload(const Server& server, xcb_drawable_t drawable, xcb_gcontext_t gc, const PixelFormat& format,
            const QImage& picture, const QRect& from, QPoint to)
{
    if (from.isEmpty())
        return true;
    const std::size_t stride = std::size_t(format.stride(from.width()));
    const std::size_t maxRequest = std::size_t(xcb_get_maximum_request_length(server.c())) * 4;
    const int rowsPerStrip =
        int(std::min<std::size_t>(maxRequest > kPutImageHeader ? (maxRequest - kPutImageHeader) / stride : 0,
                                  std::size_t(from.height())));
    if (rowsPerStrip == 0)
        return false;
    const bool direct = format.rowCopy && from.width() == picture.width() &&
                        std::size_t(picture.bytesPerLine()) == stride;
    std::unique_ptr<std::uint8_t[]> strip;
    if (!direct)
        strip = std::make_unique_for_overwrite<std::uint8_t[]>(stride * rowsPerStrip);
    for (int y = 0; y < from.height(); y += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, from.height() - y);
        const std::uint8_t* data = picture.constScanLine(from.y() + y);
        if (!direct) {
            for (int row = 0; row < rows; ++row)
                ConvertRow(reinterpret_cast<const QRgb*>(picture.constScanLine(from.y() + y + row)) + from.x(),
                           from.width(), format, &strip[stride * row]);
            data = strip.get();
        }
        xcb_put_image(server.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, std::uint16_t(from.width()),
                      std::uint16_t(rows), std::int16_t(to.x()), std::int16_t(to.y() + y), 0,
                      std::uint8_t(format.depth), std::uint32_t(stride * rows), data);
    }
    return true;
}

// Where one copy of the picture stands: centred on its monitor, the part
// shown cut to the monitor.
struct Copy {
    QPoint origin;  // the picture's top-left corner on the screen
    QRect shown;    // on the screen
};

Copy Centre(QSize picture, const QRect& monitor)
{
    const QPoint origin = monitor.topLeft() + QPoint((monitor.width() - picture.width()) / 2,
                                                     (monitor.height() - picture.height()) / 2);
    return {origin, QRect(origin, picture) & monitor};
}

// Draws the parts of the picture within `changed` (picture coordinates) into
// each monitor's copy; with `clearRoot`, the root shows them at once.
bool DrawCopies(const Server& server, xcb_pixmap_t pixmap, const PixelFormat& format, const QImage& picture,
                const std::vector<QRect>& monitors, const QRegion& changed, bool clearRoot)
{
    const xcb_gcontext_t gc = xcb_generate_id(server.c());
    xcb_create_gc(server.c(), gc, pixmap, 0, nullptr);
    bool ok = true;
    for (const QRect& monitor : monitors) {
        const Copy copy = Centre(picture.size(), monitor);
        for (const QRect& part : changed) {
            const QRect onScreen = part.translated(copy.origin) & copy.shown;
            if (onScreen.isEmpty())
                continue;
            if (!Upload(server, pixmap, gc, format, picture, onScreen.translated(-copy.origin), onScreen.topLeft()))
                ok = false;
            if (clearRoot)
                xcb_clear_area(server.c(), 0, server.root(), std::int16_t(onScreen.x()), std::int16_t(onScreen.y()),
                               std::uint16_t(onScreen.width()), std::uint16_t(onScreen.height()));
        }
    }
    xcb_free_gc(server.c(), gc);
    return ok;
}

// A new pixmap of the screen's size with the copies on black; XCB_NONE on
// failure (nothing is left behind then). Only the picture's own pixels travel
// to the server: the black is a fill.
xcb_pixmap_t MakePixmap(const Server& server, const PixelFormat& format, const QImage& picture,
                        const std::vector<QRect>& monitors, QSize size)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(server.c());
    xcb_create_pixmap(server.c(), server.screen->root_depth, pixmap, server.root(), std::uint16_t(size.width()),
                      std::uint16_t(size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(server.c());
    const std::uint32_t black = server.screen->black_pixel;
    xcb_create_gc(server.c(), gc, pixmap, XCB_GC_FOREGROUND, &black);
    const xcb_rectangle_t all{0, 0, std::uint16_t(size.width()), std::uint16_t(size.height())};
    xcb_poly_fill_rectangle(server.c(), pixmap, gc, 1, &all);
    xcb_free_gc(server.c(), gc);
    const bool drawn = DrawCopies(server, pixmap, format, picture, monitors, QRegion(QRect({0, 0}, picture.size())),
                                  false);
    if (!drawn || !RoundTrip(server)) {
        xcb_free_pixmap(server.c(), pixmap);
        return XCB_NONE;
    }
    return pixmap;
}

void ShowBackground(const Server& server, std::uint32_t pixmap)
{
    xcb_change_window_attributes(server.c(), server.root(), XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(server.c(), 0, server.root(), 0, 0, 0, 0);
}

void ShowColour(const Server& server, std::uint32_t pixel)
{
    xcb_change_window_attributes(server.c(), server.root(), XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(server.c(), 0, server.root(), 0, 0, 0, 0);
}

void RemoveMarks(const Server& server)
{
    xcb_delete_property(server.c(), server.root(), server.ownPixmap);
    xcb_delete_property(server.c(), server.root(), server.ownFile);
    xcb_delete_property(server.c(), server.root(), server.userPixmap);
    xcb_delete_property(server.c(), server.root(), server.userPixel);
}

// The parts of the root that its mapped windows cover: there the root's
// pixels are theirs.
std::vector<QRect> CoveredParts(const Server& server)
{
    std::vector<QRect> covered;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(server.c(), xcb_query_tree(server.c(), server.root()), nullptr));
    if (!tree)
        return covered;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes(count);
    std::vector<xcb_get_geometry_cookie_t> geometries(count);
    for (int i = 0; i < count; ++i) {
        attributes[i] = xcb_get_window_attributes(server.c(), children[i]);
        geometries[i] = xcb_get_geometry(server.c(), children[i]);
    }
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(server.c(), attributes[i], nullptr));
        const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(server.c(), geometries[i], nullptr));
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE)
            covered.emplace_back(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    }
    return covered;
}

// One pixel of a drawable, masked to the screen's depth; nullopt where the
// server gives none.
std::optional<std::uint32_t> PixelReply(const Server& server, xcb_get_image_cookie_t cookie)
{
    const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(server.c(), cookie, nullptr));
    if (!reply)
        return std::nullopt;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply.get()),
                std::min<std::size_t>(sizeof pixel, xcb_get_image_data_length(reply.get())));
    const int depth = server.screen->root_depth;
    return depth >= 32 ? pixel : pixel & ((1u << depth) - 1);
}

// The colour that has replaced the clock as the root's background where
// another program set one without a pixmap (xsetroot -solid), which leaves
// the atoms naming the clock: every point of a grid on each monitor that no
// window covers shows that one colour, and some of them differ from the
// clock. A root showing the clock, or a picture of another program's drawn
// onto it in places, gives nullopt.
std::optional<std::uint32_t> ColourOverClock(const Server& server, xcb_pixmap_t clock,
                                             const std::vector<QRect>& monitors)
{
    const std::vector<QRect> covered = CoveredParts(server);
    std::vector<std::pair<xcb_get_image_cookie_t, xcb_get_image_cookie_t>> samples;
    for (const QRect& monitor : monitors)
        for (int i = 0; i < kSampleGrid; ++i)
            for (int j = 0; j < kSampleGrid; ++j) {
                const QPoint at(monitor.x() + monitor.width() * (2 * i + 1) / (2 * kSampleGrid),
                                monitor.y() + monitor.height() * (2 * j + 1) / (2 * kSampleGrid));
                if (std::any_of(covered.begin(), covered.end(), [&at](const QRect& r) { return r.contains(at); }))
                    continue;
                const auto x = std::int16_t(at.x()), y = std::int16_t(at.y());
                samples.emplace_back(
                    xcb_get_image(server.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, server.root(), x, y, 1, 1, ~0u),
                    xcb_get_image(server.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, clock, x, y, 1, 1, ~0u));
            }
    std::optional<std::uint32_t> colour;
    bool differs = false, uniform = true;
    for (const auto& [onRoot, inClock] : samples) {
        const std::optional<std::uint32_t> shown = PixelReply(server, onRoot);
        const std::optional<std::uint32_t> drawn = PixelReply(server, inClock);
        if (!shown || !drawn) {
            uniform = false;
            continue;
        }
        differs = differs || *shown != *drawn;
        uniform = uniform && (!colour || *colour == *shown);
        colour = shown;
    }
    return differs && uniform ? colour : std::nullopt;
}

QImage PictureOf(const ClockPicture& clock)
{
    QImage picture = clock.pixels.isNull() ? QImage(QString::fromStdString(clock.file)) : clock.pixels;
    if (picture.isNull() || picture.format() == QImage::Format_RGB32)
        return picture;
    return picture.convertToFormat(QImage::Format_RGB32);
}

// Draws a minute into the clock pixmap the root shows; false where it shows
// another or the server refused.
bool Redraw(const Server& server, std::uint32_t pixmap, const PixelFormat& format, const QImage& picture,
            const std::vector<QRect>& monitors, const QRegion& changed)
{
    // Under the grab from the look to the last change: no other setter can
    // put its wallpaper up in between and then find it named as the clock.
    xcb_grab_server(server.c());
    bool drawn = ShownClock(server) == pixmap;
    if (drawn) {
        const std::optional<std::uint32_t> colour = ColourOverClock(server, pixmap, monitors);
        if (colour)
            NoteUserPixel(server, *colour);
        // Set again each minute: a colour set over the clock leaves the
        // atoms naming it, and would otherwise hide it for the rest of the run.
        xcb_change_window_attributes(server.c(), server.root(), XCB_CW_BACK_PIXMAP, &pixmap);
        const QRegion part = changed.isEmpty() || colour ? QRegion(QRect({0, 0}, picture.size())) : changed;
        drawn = DrawCopies(server, pixmap, format, picture, monitors, part, !colour);
        if (colour)
            xcb_clear_area(server.c(), 0, server.root(), 0, 0, 0, 0);
        // Pseudo-transparent programs reread the pixmap when the atom is set.
        SetPixmapProperty(server, server.rootPixmap, pixmap);
    }
    xcb_ungrab_server(server.c());
    return RoundTrip(server) && drawn;
}

// A new clock pixmap that the server keeps after Kuvelo has gone.
xcb_pixmap_t MakeLastingPixmap(const std::string& display, const PixelFormat& format, const QImage& picture,
                               const std::vector<QRect>& monitors, QSize size)
{
    // On a connection of its own that ends here: made on the kept one, the
    // pixmap would go when another root-setting tool kills its client, as
    // they do to free the wallpaper they replace, and that kill would end the
    // kept connection instead, leaving the pixmap behind in the server.
    const std::optional<Server> maker = Connect(display);
    if (!maker)
        return XCB_NONE;
    const xcb_pixmap_t pixmap = MakePixmap(*maker, format, picture, monitors, size);
    if (pixmap == XCB_NONE)
        return XCB_NONE;
    // The pixmap must outlive this connection and Kuvelo itself.
    xcb_set_close_down_mode(maker->c(), XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    return RoundTrip(*maker) ? pixmap : XCB_NONE;
}

// The pixmap's pixels as the root shows them on a screen of the size given:
// repeated from the screen's origin over the whole screen. Null where they
// cannot be read or are not laid out as 32-bit 0x..RRGGBB pixels.
QImage ReadRootPixmap(const Server& server, const PixelFormat& format, std::uint32_t pixmap, QSize size)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(server.c(), xcb_get_geometry(server.c(), pixmap), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0 || !format.rowCopy)
        return {};
    const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        server.c(),
        xcb_get_image(server.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, geometry->width, geometry->height, ~0u),
        nullptr));
    const int stride = format.stride(geometry->width);
    if (!reply || xcb_get_image_data_length(reply.get()) < stride * geometry->height)
        return {};
    QImage tile(geometry->width, geometry->height, QImage::Format_RGB32);
    if (tile.isNull())
        return {};
    for (int y = 0; y < tile.height(); ++y)
        std::memcpy(tile.scanLine(y), xcb_get_image_data(reply.get()) + std::size_t(stride) * y,
                    std::size_t(tile.width()) * 4);
    for (int y = 0; y < tile.height(); ++y) {
        // The pad byte is whatever the server keeps there.
        auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < tile.width(); ++x)
            row[x] |= 0xff000000u;
    }
    if (tile.size() == size)
        return tile;
    QImage screen(size, QImage::Format_RGB32);
    QPainter painter(&screen);
    for (int y = 0; y < screen.height(); y += tile.height())
        for (int x = 0; x < screen.width(); x += tile.width())
            painter.drawImage(x, y, tile);
    return screen;
}

}  // namespace

X11RootDesktop::X11RootDesktop(std::string display) : display_(std::move(display)) {}

X11RootDesktop::~X11RootDesktop() = default;

X11RootDesktop::Server* X11RootDesktop::server()
{
    if (server_ && xcb_connection_has_error(server_->c())) {
        // The server went (a display that was restarted): the pixmap with it.
        server_.reset();
        shown_ = {};
    }
    if (!server_) {
        std::optional<Server> server = Connect(display_);
        if (!server)
            return nullptr;
        server_ = std::make_unique<Server>(std::move(*server));
    }
    return server_.get();
}

std::string X11RootDesktop::currentWallpaper()
{
    const Server* server = this->server();
    if (!server)
        return {};
    const std::uint32_t pixmap = ReadPixmap(*server, server->rootPixmap);
    if (!UsableBackground(*server, pixmap))
        return {};
    QJsonObject text{{QStringLiteral("pixmap"), double(pixmap)}};
    if (ShownClock(*server) == pixmap) {
        // A clock that a Kuvelo left or still shows: never the user's wallpaper.
        text.insert(QStringLiteral("clock"), QString::fromStdString(ReadText(*server, server->ownFile)));
        const std::uint32_t user = ReadPixmap(*server, server->userPixmap);
        if (UsableBackground(*server, user))
            text.insert(QStringLiteral("user"), double(user));
        else if (const std::optional<std::uint32_t> pixel = ReadPixel(*server))
            text.insert(QStringLiteral("pixel"), double(*pixel));
    }
    return QJsonDocument(text).toJson(QJsonDocument::Compact).toStdString();
}

void X11RootDesktop::install(const ClockPicture& clock)
{
    // The changes are counted from the last install, done or not: a pixmap
    // that missed one cannot take the next one's changes alone.
    const Shown previous = std::exchange(shown_, {});
    const QImage picture = PictureOf(clock);
    if (picture.isNull()) {
        qWarning("Kuvelo: cannot read %s", clock.file.c_str());
        return;
    }
    const Server* server = this->server();
    if (!server)
        return;
    const std::optional<PixelFormat> format = RootPixelFormat(*server);
    if (!format) {
        qWarning("Kuvelo: the X screen's pixels are not true colour of 16, 24 or 32 bits");
        return;
    }
    // Asked afresh each time: the screen may have grown, shrunk or been split
    // into other monitors since.
    const QSize size = ScreenSize(*server);
    // A whole-screen picture is shown once, 1:1 from the screen's origin.
    const std::vector<QRect> monitors =
        clock.wholeScreen ? std::vector<QRect>{QRect({0, 0}, size)} : Monitors(*server, size);

    if (previous.pixmap != XCB_NONE && previous.screen == size && previous.picture == picture.size() &&
        previous.monitors == monitors) {
        const std::optional<std::uint32_t> colourBefore = ReadPixel(*server);
        if (Redraw(*server, previous.pixmap, *format, picture, monitors, clock.changed)) {
            shown_ = previous;
            // A colour set over the clock: the clock over the wallpaper
            // stands on it from now, not on the picture beneath.
            if (changed_ && ReadPixel(*server) != colourBefore)
                changed_();
            return;
        }
    }

    const xcb_pixmap_t pixmap = MakeLastingPixmap(display_, *format, picture, monitors, size);
    if (pixmap == XCB_NONE)
        return;

    xcb_grab_server(server->c());
    const std::uint32_t before = ReadPixmap(*server, server->rootPixmap);
    if (const std::uint32_t clockBefore = ShownClock(*server); clockBefore != XCB_NONE) {
        xcb_kill_client(server->c(), clockBefore);
    } else if (UsableBackground(*server, before)) {
        NoteUserPixmap(*server, before);
    } else {
        xcb_delete_property(server->c(), server->root(), server->userPixmap);
        xcb_delete_property(server->c(), server->root(), server->userPixel);
    }
    SetPixmapProperty(*server, server->rootPixmap, pixmap);
    SetPixmapProperty(*server, server->setRoot, pixmap);
    SetPixmapProperty(*server, server->ownPixmap, pixmap);
    xcb_change_property(server->c(), XCB_PROP_MODE_REPLACE, server->root(), server->ownFile, server->utf8String, 8,
                        std::uint32_t(clock.file.size()), clock.file.data());
    ShowBackground(*server, pixmap);
    xcb_ungrab_server(server->c());
    shown_ = {pixmap, size, picture.size(), monitors};
    RoundTrip(*server);
}

void X11RootDesktop::restore(const std::string& wallpaper)
{
    const QJsonObject text = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object();
    const Server* server = this->server();
    if (!server)
        return;

    xcb_grab_server(server->c());
    const std::uint32_t clock = ShownClock(*server);
    if (clock != XCB_NONE) {
        // What the user put over the clock is their latest choice; a
        // recorded clock is never put back.
        std::uint32_t target = ReadPixmap(*server, server->userPixmap);
        std::optional<std::uint32_t> pixel = ReadPixel(*server);
        const bool recordedClock = text.contains(QStringLiteral("clock"));
        if (!UsableBackground(*server, target) && !pixel) {
            target = std::uint32_t(text[recordedClock ? QStringLiteral("user") : QStringLiteral("pixmap")].toDouble());
            if (recordedClock && text.contains(QStringLiteral("pixel")))
                pixel = std::uint32_t(text[QStringLiteral("pixel")].toDouble());
        }
        if (target != clock && UsableBackground(*server, target)) {
            SetPixmapProperty(*server, server->rootPixmap, target);
            SetPixmapProperty(*server, server->setRoot, target);
            ShowBackground(*server, target);
        } else {
            xcb_delete_property(server->c(), server->root(), server->rootPixmap);
            xcb_delete_property(server->c(), server->root(), server->setRoot);
            if (pixel)
                ShowColour(*server, *pixel);
            else
                ShowBackground(*server, XCB_BACK_PIXMAP_NONE);
        }
        RemoveMarks(*server);
        // Shown no more; left alone it would stay in the server for good.
        xcb_kill_client(server->c(), clock);
    } else if (ReadPixmap(*server, server->ownPixmap) != XCB_NONE) {
        // Another program has replaced the clock: only Kuvelo's stale marks go.
        RemoveMarks(*server);
    }
    xcb_ungrab_server(server->c());
    shown_ = {};
    RoundTrip(*server);
}

std::optional<UserWallpaper> X11RootDesktop::usersWallpaper(const std::string& recorded)
{
    const std::optional<Server> server = Connect(display_);
    if (!server)
        return std::nullopt;
    const std::optional<PixelFormat> format = RootPixelFormat(*server);
    if (!format)
        return std::nullopt;
    // As restore() would choose it: what is noted beneath the clock is the
    // user's latest choice.
    const QJsonObject text = QJsonDocument::fromJson(QByteArray::fromStdString(recorded)).object();
    // A colour set over the clock is the user's latest, as restore() gives it.
    if (const std::optional<std::uint32_t> pixel = ReadPixel(*server);
        pixel && format->rowCopy && ShownClock(*server) != XCB_NONE)
        return UserWallpaper{{}, WallpaperStyle::None, QRgb(*pixel | 0xff000000u)};
    std::uint32_t user = ShownClock(*server) != XCB_NONE ? ReadPixmap(*server, server->userPixmap) : XCB_NONE;
    if (ShownClock(*server) == XCB_NONE) {
        // Not yet up, or replaced by the user: what the root shows is theirs.
        const std::uint32_t shown = ReadPixmap(*server, server->rootPixmap);
        user = shown != XCB_NONE && shown != shown_.pixmap ? shown : XCB_NONE;
    }
    if (!UsableBackground(*server, user))
        user = std::uint32_t(
            text[text.contains(QStringLiteral("clock")) ? QStringLiteral("user") : QStringLiteral("pixmap")].toDouble());
    if (!UsableBackground(*server, user) || user == ShownClock(*server))
        return UserWallpaper{{}, WallpaperStyle::None, qRgb(0, 0, 0)};
    // Read again for another screen size too: the root repeats the same
    // pixmap differently over a grown screen, and shows less of it on a
    // smaller one.
    const QSize size = ScreenSize(*server);
    if (user != userPixmap_ || size != userPixels_.size() || userPixels_.isNull()) {
        userPixels_ = ReadRootPixmap(*server, *format, user, size);
        userPixmap_ = user;
    }
    if (userPixels_.isNull())
        return std::nullopt;
    return UserWallpaper{{}, WallpaperStyle::Spanned, qRgb(0, 0, 0), userPixels_};
}

void X11RootDesktop::watchUsersWallpaper(std::function<void()> changed)
{
    changed_ = changed;
    std::optional<Server> server = Connect(display_);
    if (!server)
        return;
    auto watch = std::make_unique<Watch>();
    watch->rootPixmap = server->rootPixmap;
    watch->setRoot = server->setRoot;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(server->c(), server->root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(server->c());
    watch->connection = std::move(server->connection);
    xcb_connection_t* c = watch->connection.get();
    watch->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    const Watch* w = watch.get();
    QObject::connect(watch->notifier.get(), &QSocketNotifier::activated, [this, c, w, changed] {
        bool told = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                told = told || property->atom == w->rootPixmap || property->atom == w->setRoot;
            }
            std::free(event);
        }
        // A server that went: nothing more to hear from it.
        if (xcb_connection_has_error(c))
            watch_->notifier->setEnabled(false);
        if (told)
            changed();
    });
    watch_ = std::move(watch);
}

}  // namespace kuvelo
