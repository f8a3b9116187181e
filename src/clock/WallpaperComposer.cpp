/*
 * Renders the user's wallpaper into one image covering every monitor, then draws the clock into it
 * and takes it out again without rendering the rest anew. setBase() comes first: it moves the
 * monitors to start at 0,0 and renders the base. Each compose() puts back the base pixels under
 * the previous clocks, works out the new rectangles, saves the pixels beneath them and draws the
 * pieces. Both work on the same screen image, so the saved pieces must always belong to the base
 * now in it. The free functions hold the geometry and keep no state.
 */
#include "clock/WallpaperComposer.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "clock/PictureScale.h"

namespace kuvelo {

namespace {

// A size larger than the rectangle gives a negative offset, so both sides overhang alike: 1000
// pixels centred on a monitor 800 wide at x 0 start at -100. An odd remainder leaves its extra
// pixel on the right or at the bottom.
QRect Centred(QSize size, const QRect& within)
{
    return {within.x() + (within.width() - size.width()) / 2, within.y() + (within.height() - size.height()) / 2,
            size.width(), size.height()};
}

// The picture at the sizes the monitors need, each made once: equal
// monitors share one.
class Resized {
public:
    explicit Resized(const QImage& picture) : picture_(picture) {}

    // A reference into made_ holds only until the next call, whose emplace_back may move the
    // entries. DrawStyled() draws with it at once.
    const QImage& at(QSize size)
    {
        if (size == picture_.size())
            return picture_;  // 1:1, no filter
        for (const auto& [made, image] : made_)
            if (made == size)
                return image;
        made_.emplace_back(size, ResampledPicture(picture_, size));
        return made_.back().second;
    }

    const QImage& picture() const { return picture_; }

private:
    // Held by reference, so the picture must outlive this object.
    const QImage& picture_;
    std::vector<std::pair<QSize, QImage>> made_;
};

// For Spanned the caller passes the bounding box of all monitors as the monitor, which is why it
// can share the code of Zoom.
void DrawStyled(QPainter& painter, Resized& picture, WallpaperStyle style, const QRect& monitor)
{
    const QSize own = picture.picture().size();
    painter.save();
    // Centred, Tiled and Zoom can reach past the monitor; without the clip they would paint over
    // its neighbours.
    painter.setClipRect(monitor);
    switch (style) {
    case WallpaperStyle::None:
        break;
    case WallpaperStyle::Centred:
        painter.drawImage(Centred(own, monitor).topLeft(), picture.picture());
        break;
    // The tiling starts anew at each monitor's corner. The steps must not be zero or the loops
    // would not end; RenderUserWallpaper() returns before this for a null picture.
    case WallpaperStyle::Tiled:
        // Images, not pixmaps: --render runs without a display.
        for (int y = monitor.y(); y <= monitor.bottom(); y += own.height())
            for (int x = monitor.x(); x <= monitor.right(); x += own.width())
                painter.drawImage(x, y, picture.picture());
        break;
    case WallpaperStyle::Stretched:
        painter.drawImage(monitor.topLeft(), picture.at(monitor.size()));
        break;
    case WallpaperStyle::Scaled:
    case WallpaperStyle::Zoom:
    case WallpaperStyle::Spanned: {
        const auto mode = style == WallpaperStyle::Scaled ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding;
        // A 4000x3000 picture on a 1920x1080 monitor becomes 1440x1080 when Scaled, leaving 240
        // columns free on each side, and 1920x1440 for Zoom, losing 180 rows at the top and at the
        // bottom.
        const QSize size = own.scaled(monitor.size(), mode);
        // Resampled ahead rather than by the painter, whose smooth drawing
        // samples bilinearly: a photo shrunk that way shimmers with moiré.
        painter.drawImage(Centred(size, monitor).topLeft(), picture.at(size));
        break;
    }
    }
    painter.restore();
}

// Each monitor its own gradient, as the desktops draw it: the first row (or
// column) in the colour, the last in the end colour.
void FillShaded(QPainter& painter, const UserWallpaper& wallpaper, const QRect& monitor)
{
    const bool across = wallpaper.shading == Shading::Horizontal;
    const int length = across ? monitor.width() : monitor.height();
    // With a single row or column both stops would fall on one point, which gives no direction to
    // shade in.
    if (length < 2) {
        painter.fillRect(monitor, QColor(wallpaper.colour));
        return;
    }
    // Stops at the centres of the first and the last pixel.
    const QPointF from = QPointF(monitor.topLeft()) + QPointF(0.5, 0.5);
    const QPointF to = from + (across ? QPointF(length - 1, 0) : QPointF(0, length - 1));
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, QColor(wallpaper.colour));
    gradient.setColorAt(1, QColor(wallpaper.endColour));
    painter.fillRect(monitor, gradient);
}

}  // namespace

std::optional<WallpaperStyle> WallpaperStyleNamed(const std::string& name)
{
    static const std::pair<const char*, WallpaperStyle> names[] = {
        {"none", WallpaperStyle::None},         {"centred", WallpaperStyle::Centred},
        {"centered", WallpaperStyle::Centred},  {"tiled", WallpaperStyle::Tiled},
        {"stretched", WallpaperStyle::Stretched}, {"scaled", WallpaperStyle::Scaled},
        {"zoom", WallpaperStyle::Zoom},         {"spanned", WallpaperStyle::Spanned}};
    for (const auto& [n, style] : names)
        if (name == n)
            return style;
    return std::nullopt;
}

std::optional<ClockCorner> ClockCornerNamed(const std::string& name)
{
    static const std::pair<const char*, ClockCorner> names[] = {
        {"centre", ClockCorner::Centre},          {"center", ClockCorner::Centre},
        {"top-left", ClockCorner::TopLeft},       {"top-right", ClockCorner::TopRight},
        {"bottom-left", ClockCorner::BottomLeft}, {"bottom-right", ClockCorner::BottomRight}};
    for (const auto& [n, corner] : names)
        if (name == n)
            return corner;
    return std::nullopt;
}

QImage ScaledLayer(const QImage& layer, double scale)
{
    if (scale == 1.0 || layer.isNull())
        return layer;
    // Rounded to the nearest pixel, halves upwards: 333 at a scale of 0.5 gives 167.
    const QSize size(static_cast<int>(std::lround(layer.width() * scale)),
                     static_cast<int>(std::lround(layer.height() * scale)));
    return layer.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRect ScreenBounds(const std::vector<QRect>& monitors)
{
    // Uniting with a null rectangle gives the other one, so the box does not take in 0,0 by
    // itself. No monitors leave it null.
    QRect box;
    for (const QRect& m : monitors)
        box |= m;
    return box;
}

std::vector<QRect> ScreenMonitors(const std::vector<QRect>& monitors)
{
    // A monitor at x -1920 beside one at 0 moves to 0, and the other to 1920.
    const QPoint origin = ScreenBounds(monitors).topLeft();
    std::vector<QRect> moved;
    for (const QRect& m : monitors)
        moved.push_back(m.translated(-origin));
    return moved;
}

QImage RenderUserWallpaper(const UserWallpaper& wallpaper, const QImage& picture, const std::vector<QRect>& monitors)
{
    const QRect box = ScreenBounds(monitors);
    // right() and bottom() are the last pixel inside, hence the + 1. The box must start at 0,0 for
    // this to be its size. No monitors give 0x0 and so a null image.
    QImage screen(box.right() + 1, box.bottom() + 1, QImage::Format_RGB32);
    if (screen.isNull())
        return screen;
    // Gaps that no monitor covers keep this colour, as the shading below is drawn monitor by
    // monitor.
    screen.fill(wallpaper.colour);
    QPainter painter(&screen);
    if (wallpaper.shading != Shading::Solid)
        for (const QRect& m : monitors)
            FillShaded(painter, wallpaper, m);
    if (picture.isNull() || wallpaper.style == WallpaperStyle::None)
        return screen;
    Resized resized(picture);
    if (wallpaper.style == WallpaperStyle::Spanned)
        DrawStyled(painter, resized, wallpaper.style, box);
    else
        for (const QRect& m : monitors)
            DrawStyled(painter, resized, wallpaper.style, m);
    return screen;
}

QRect ClockRect(const QRect& monitor, QSize clock, ClockPlace place)
{
    // A margin that would push the clock off a small monitor shrinks to fit.
    const int mx = std::clamp(place.margin, 0, std::max(0, (monitor.width() - clock.width()) / 2));
    // On a monitor 200 pixels high a clock of 180 limits a margin of 40 to 10, so top and bottom
    // corners coincide. A clock higher than the monitor gets margin 0.
    const int my = std::clamp(place.margin, 0, std::max(0, (monitor.height() - clock.height()) / 2));
    const int left = monitor.x() + mx;
    const int right = monitor.x() + monitor.width() - mx - clock.width();
    const int top = monitor.y() + my;
    const int bottom = monitor.y() + monitor.height() - my - clock.height();
    switch (place.corner) {
    case ClockCorner::TopLeft:
        return {QPoint(left, top), clock};
    case ClockCorner::TopRight:
        return {QPoint(right, top), clock};
    case ClockCorner::BottomLeft:
        return {QPoint(left, bottom), clock};
    case ClockCorner::BottomRight:
        return {QPoint(right, bottom), clock};
    case ClockCorner::Centre:
        break;
    }
    return Centred(clock, monitor);
}

namespace {

// The rectangle moved into the area where it fits there, else to its top-left.
QRect KeptInside(QRect rect, const QRect& area)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a rectangle too wide thus lands on the area's left edge.
    rect.moveLeft(std::clamp(rect.left(), area.left(), std::max(area.left(), area.right() + 1 - rect.width())));
    rect.moveTop(std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() + 1 - rect.height())));
    return rect;
}

}  // namespace

QRect ClockArea(const QRect& monitor, const QRect& workArea, QSize clock, ClockPlace place,
                const UserWallpaper& wallpaper)
{
    QRect area = monitor.intersected(workArea);
    if (area.isEmpty())
        area = monitor;
    const bool left = place.corner == ClockCorner::TopLeft || place.corner == ClockCorner::BottomLeft;
    if (!left || wallpaper.icons <= 0 || wallpaper.iconCell.isEmpty())
        return area;
    // At least one row, or a cell higher than the area would lead to a division by zero below.
    const int rows = std::max(1, area.height() / wallpaper.iconCell.height());
    // Rounded up, since a column begun takes its full width: 30 icons in 12 rows need 3 columns,
    // 300 pixels with cells 100 wide.
    const int columns = (wallpaper.icons + rows - 1) / rows;
    const int strip = columns * wallpaper.iconCell.width();
    // Beside the icons only where the clock still fits there, margin and all.
    if (area.width() - strip >= clock.width() + 2 * place.margin)
        area.setLeft(area.left() + strip);
    return area;
}

WallpaperComposer::WallpaperComposer(PictureReader read) : read_(std::move(read)) {}

bool WallpaperComposer::setBase(const UserWallpaper& wallpaper, const std::vector<QRect>& monitors)
{
    // The icons move the clock and nothing beneath it.
    wallpaper_.icons = wallpaper.icons;
    // Taken over before the comparison, so that a change of the icons alone does not remake the
    // base; the next compose() still places the clock by them.
    wallpaper_.iconCell = wallpaper.iconCell;
    // A null screen is tried again even when nothing has changed.
    if (!screen_.isNull() && wallpaper == wallpaper_ && monitors == given_)
        return false;
    wallpaper_ = wallpaper;
    given_ = monitors;
    monitors_ = ScreenMonitors(monitors);
    // Pixels already at hand win over the path, and the reader is not called for an empty path.
    const QImage picture = !wallpaper.pixels.isNull() ? wallpaper.pixels
                           : wallpaper.picture.empty() ? QImage()
                                                       : read_(wallpaper.picture);
    screen_ = RenderUserWallpaper(wallpaper, picture, monitors_);
    // These pieces belong to the old screen; compose() would paint them into the new one.
    under_.clear();
    fresh_ = true;
    return true;
}

QRegion WallpaperComposer::compose(const QImage& picture, ClockPlace place, const HandsPainter& hands,
                                   const std::vector<QRect>& workAreas)
{
    const QPoint origin = ScreenBounds(given_).topLeft();
    if (screen_.isNull())
        return {};
    QRegion clocks;
    QPainter painter(&screen_);
    // Restored and finished pieces replace the pixels beneath them instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The last minute's clocks go back to the base first, so the screen is
    // the base again: a new place or a smaller picture leaves nothing behind.
    for (auto it = under_.rbegin(); it != under_.rend(); ++it)
        painter.drawImage(it->first, it->second);
    under_.clear();
    for (size_t i = 0; i < monitors_.size(); ++i) {
        // Work areas arrive in setBase()'s coordinates and need the same shift as the monitors. A
        // missing one becomes a null rectangle, for which ClockArea() takes the whole monitor.
        const QRect work = i < workAreas.size() ? workAreas[i].translated(-origin) : QRect();
        const QRect area = ClockArea(monitors_[i], work, picture.size(), place, wallpaper_);
        // The centre is the monitor's, as --render draws it, moved only as
        // far as the panels need.
        const QRect at = place.corner == ClockCorner::Centre
                             ? KeptInside(ClockRect(monitors_[i], picture.size(), place), area)
                             : ClockRect(area, picture.size(), place);
        // All pieces are saved before any clock is drawn. Where monitors overlap, saving and
        // drawing in one loop would store the first clock as part of the second one's base.
        under_.emplace_back(at.topLeft(), screen_.copy(at));
        clocks |= at;
    }
    for (const auto& [at, base] : under_) {
        Bitmap piece(base);
        {
            QPainter p(&piece.image());
            p.drawImage(0, 0, picture);  // over: its transparency shows the base
        }
        hands(piece);
        painter.drawImage(at, piece.image());
    }
    // Both the old and the new rectangles count, as a clock that moved also changes the place it
    // left. After a new base the empty region stands for the whole screen.
    const QRegion changed = fresh_ ? QRegion() : (clocks | clocks_);
    clocks_ = clocks;
    fresh_ = false;
    return changed;
}

}  // namespace kuvelo
