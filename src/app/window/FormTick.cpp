// The minute tick and the test mode: TForm1's handlers of the clock.
#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <utility>
#include <QScreen>
#include "app/window/MainWindow.h"
#include "clock/ClockHands.h"
#include "platform/BitmapFile.h"
#include "platform/Canvas.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/process/Timer.h"
#include "schedule/Schedule.h"

namespace kuvelo {

namespace {

// The wait from now to the next minute mark, to the millisecond, so a tick
// that came late lands the next one on time, and a start or a step of the
// clock at any fraction of a second is not carried on to every tick after it.
// The time read drops its fraction of a millisecond, so the wait never ends
// before the mark.
uint16_t UntilNextMinute(const TimeOfDay& now)
{
    return static_cast<uint16_t>(60000 - (now.second * 1000 + now.millisecond));
}

}  // namespace

void TForm1::Timer1Timer()
{
    if (SetupPending) {
        settings.ClockMode = ModeSetup;
        DescribePicture();  // the keys on the picture are the setup's now
    }
    SetupPending = false;

    const TimeOfDay now = env_.localTime.now();
    tickedMinute_ = now.minuteOfDay();
    Timer1->setInterval(UntilNextMinute(now));

    // At the screen's own pixel ratio, so the hands are as sharp as it allows.
    const ClockStyle style{settings.SmoothHands, devicePixelRatioF()};
    const double scale = ClockScale(style);
    const Bitmap& clean = ScaledCleanPicture(scale);
    Image1->setScale(scale);
    Image1->refresh(face_.clear(clean, Image1->bitmap()));

    if (CheckBox4->isChecked()) {
        const bool normal = IsNormalPeriod(static_cast<int16_t>(now.minuteOfDay()), settings.ScheduleTimes);
        if (normal && settings.ClockMode == ModeWallpaper) {
            settings.ClockMode = ModeNormal;
            ArrangeWindow(ModeNormal);
            RestoreWallpaper();
        } else if (!normal && settings.ClockMode == ModeNormal) {
            ArrangeWindow(ModeSetup);
            settings.ClockMode = ModeWallpaper;
            ArrangeWindow(ModeWallpaper);
        }
    }

    // Test mode shows the chosen time; the interval and the schedule keep the real one.
    const bool test = CheckBox3->isChecked();
    const int32_t h = test ? SpinEdit3->value() : now.hour;
    const int32_t m = test ? SpinEdit4->value() : now.minute;
    const ClockTheme theme{Image2->bitmap(), HourFigure, MinuteFigure, settings.HX, settings.HY, settings.MX, settings.MY, settings.HHSize, settings.MHSize};
    const HandPlacements at = PlaceHands(theme, h, m, scale);
    // What a screen reader says of the picture, changed with the hands.
    if (const QString shown = QString::fromStdString(ClockTimeText(h, m)); Image1->accessibleName() != shown)
        Image1->setAccessibleName(shown);
    const QRegion changed =
        face_.drawHands(Image1->bitmap(), MinuteFigure, at.minute, HourFigure, at.hour, {style.smooth, scale});
    Image1->refresh(changed);

    if (settings.ClockMode == ModeWallpaper && !(settings.OverWallpaper && InstallOverWallpaper(scale, at, style.smooth)))
        InstallClockBitmap();

    if (LayoutPending)
        ArrangeWindow(settings.ClockMode);
    LayoutPending = false;
}

void TForm1::ClockStepped()
{
    // Time services step the clock by milliseconds many times a day; each
    // step redrawn would be a wake-up and, on the desktop, a whole install.
    const TimeOfDay now = env_.localTime.now();
    if (now.minuteOfDay() == tickedMinute_ && Timer1->interval() != kRedrawInterval) {
        Timer1->setInterval(UntilNextMinute(now));
        return;
    }
    RedrawRequest();
}

namespace {

QRect InDevicePixels(const QRect& g, double ratio)
{
    return {qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio), qRound(g.height() * ratio)};
}

// The monitors in device pixels, as the desktop's picture holds them.
std::vector<QRect> MonitorRects()
{
    std::vector<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens())
        rects.push_back(InDevicePixels(screen->geometry(), screen->devicePixelRatio()));
    return rects;
}

// What the panels leave of each monitor, in the same pixels: Qt's available
// geometry, which on X11 is the monitor within _NET_WORKAREA (what the
// window manager leaves beside every panel's strut, Plasma's too).
std::vector<QRect> WorkAreaRects()
{
    std::vector<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens())
        rects.push_back(InDevicePixels(screen->availableGeometry(), screen->devicePixelRatio()));
    return rects;
}

}  // namespace

const Bitmap& TForm1::ScaledCleanPicture(double scale)
{
    // A picture with transparency shows the window's own background in the
    // window and black on the desktop, whatever field a backend puts around it.
    // An opaque picture's cache does not depend on it.
    const QRgb background = PictureLayer.isNull()            ? 0
                            : settings.ClockMode == ModeWallpaper ? qRgb(0, 0, 0)
                                                         : palette().color(QPalette::Window).rgb();
    if (scale == 1.0 && PictureLayer.isNull())
        return Image2->bitmap();
    // Kept while the picture, the ratio and the background stay, so a tick
    // still redraws only the hands.
    const int64_t from = Image2->bitmap().image().cacheKey();
    if (from != scaledFrom_ || scale != scaledAt_ || background != scaledOn_) {
        // Flattened, then scaled as an opaque picture is, so the desktop's
        // clock is the one --render draws.
        scaledPicture_ = PictureLayer.isNull()
                             ? ScaledPicture(Image2->bitmap(), scale)
                             : ScaledPicture(Bitmap(FlattenPicture(PictureLayer, background)), scale);
        scaledLayer_ = ScaledLayer(PictureLayer, scale);
        scaledFrom_ = from;
        scaledAt_ = scale;
        scaledOn_ = background;
    }
    return scaledPicture_;
}

bool TForm1::InstallOverWallpaper(double scale, const HandPlacements& at, bool smooth)
{
    // Not read yet: its answer redraws, and the clock goes up over it then.
    const DesktopClock::UsersWallpaper users = env_.desktop.usersWallpaper();
    if (!users.known)
        return true;
    const std::vector<QRect> monitors = env_.monitors ? env_.monitors() : MonitorRects();
    if (!users.wallpaper || monitors.empty())
        return false;
    over_.setBase(*users.wallpaper, monitors);  // made again only when either changed
    if (!over_.hasBase())
        return false;
    const QImage& picture = scaledLayer_.isNull() ? ScaledCleanPicture(scale).image() : scaledLayer_;
    const ClockPlace place{static_cast<ClockCorner>(settings.OverPlace), settings.OverMargin};
    const std::vector<QRect> workAreas = env_.workAreas ? env_.workAreas()
                                         : env_.monitors  ? std::vector<QRect>()
                                                          : WorkAreaRects();
    const QRegion changed = over_.compose(
        picture, place,
        [&](Bitmap& piece) {
            Canvas canvas(piece, {smooth, scale});
            DrawClockHands(canvas, MinuteFigure, at.minute, HourFigure, at.hour);
        },
        workAreas);
    // A minute whose write failed never reached the desktop: the next one
    // gives the file and the desktop all of it.
    const QRegion given = std::exchange(overMissed_, false) ? QRegion() : changed;
    try {
        clockFile_.write(over_.screen(), given);
    } catch (...) {
        overMissed_ = true;
        throw;
    }
    ClockPicture shown(clockFile_.path(), over_.screen(), given);
    shown.wholeScreen = true;
    shown.monitors = over_.monitors();
    env_.desktop.show(std::move(shown));
    // The plain clock's next install is a whole one.
    face_.forgetInstall();
    return true;
}

void TForm1::OverWallpaperClick()
{
    settings.OverWallpaper = OverWallpaperItem->isChecked();
    RedrawRequest();
}

void TForm1::SmoothClick()
{
    settings.SmoothHands = Smooth->isChecked();
    RedrawRequest();
}

void TForm1::CheckBox3Click()
{
    const bool on = CheckBox3->isChecked();
    SpinEdit3->setVisible(on);
    SpinEdit4->setVisible(on);
    Label5->setVisible(on);
    Label6->setVisible(on);
    RedrawRequest();
}

void TForm1::SpinEdit3Change()
{
    // The hour wraps within 1 to 12 in both directions.
    if (SpinEdit3->value() == 0)
        SpinEdit3->setValue(12);
    else if (SpinEdit3->value() == 13)
        SpinEdit3->setValue(1);
    RedrawRequest();
}

void TForm1::SpinEdit4Change()
{
    if (SpinEdit4->value() == -1) {
        SpinEdit3->setValue(SpinEdit3->value() - 1);
        SpinEdit4->setValue(59);
    } else if (SpinEdit4->value() == 60) {
        SpinEdit3->setValue(SpinEdit3->value() + 1);
        SpinEdit4->setValue(0);
    }
    RedrawRequest();
}

}  // namespace kuvelo
