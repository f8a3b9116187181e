// The three display modes: TForm1's arrangements and the handlers that
// switch between them.
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <utility>
#include <vector>

#include "app/MainWindow.h"
#include "clock/WindowPlace.h"
#include "platform/widgets/Picture.h"

namespace kuvelo {

// ClockMode is left to the callers; a value outside the three modes changes no layout.
void TForm1::ArrangeWindow(int16_t mode)
{
    arranging_ = true;
    switch (mode) {
    case ModeSetup:
        setBorderStyle(BorderStyle::Sizeable);
        GroupBox1->show();
        GroupBox2->show();
        GroupBox3->show();
        GroupBox4->show();
        Image1->move(Image1->x(), GroupBox3->y() + GroupBox3->height() + 35);
        Image1->move(GroupBox3->x(), Image1->y());
        Image1->setCursor(Qt::CrossCursor);
        setClientWidth(SetupClientSize(Image1->height(), kSetupMargin).width());
        setClientHeight(SetupClientSize(Image1->height(), kSetupMargin).height());
        setFormStyle(FormStyle::Normal);
        break;
    case ModeNormal:
        setBorderStyle(BorderStyle::Dialog);
        GroupBox1->hide();
        GroupBox2->hide();
        GroupBox3->hide();
        GroupBox4->hide();
        Image1->move(Image1->x(), 0);
        Image1->move(0, 0);
        Image1->setCursor(Qt::ArrowCursor);
        setClientWidth(Image1->width());
        setClientHeight(Image1->height());
        setFormStyle(FormStyle::StayOnTop);
        break;
    case ModeWallpaper:
        minimize();
        break;
    default:
        break;
    }
    arranging_ = false;
    // The exchange clears restyled_ as it reads it, so one call recreates the window at most once,
    // after the whole arrangement is set.
    if (std::exchange(restyled_, false))
        recreateWindow();
    // Comes last because KeepInside needs the frame size that the normal arrangement has just set.
    if (mode == ModeNormal)
        TakeRememberedPlace();
}

// Without a remembered place the test stops before placed_ is set, so a later call can still use
// one.
void TForm1::TakeRememberedPlace()
{
    // Once a run: afterwards the clock stays where the user puts it.
    if (!HasWindowPlace || std::exchange(placed_, true))
        return;
    std::vector<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.push_back(s->availableGeometry());
    move(KeepInside({WindowLeft, WindowTop}, frameGeometry().size(), areas));
}

void TForm1::RememberWindowPlace()
{
    // A setup, hidden or minimized window must not overwrite the place kept for the normal one.
    if (ClockMode != ModeNormal || !isVisible() || isMinimized())
        return;
    HasWindowPlace = true;
    WindowLeft = static_cast<int16_t>(x());
    WindowTop = static_cast<int16_t>(y());
}

void TForm1::NormalClick()
{
    ClockMode = ModeNormal;
    ArrangeWindow(ModeNormal);
    RestoreWallpaper();
}

// Timer1Timer installs the bitmap when it sees ModeWallpaper, so the mode is set before the redraw
// is asked for.
void TForm1::KuveloClick()
{
    ClockMode = ModeWallpaper;
    ArrangeWindow(ModeWallpaper);
    RedrawRequest();
}

// ClockMode keeps its value until Timer1Timer finds SetupPending and sets ModeSetup, ahead of that
// tick's choice whether to install the bitmap.
void TForm1::Image1DblClick()
{
    ArrangeWindow(ModeSetup);
    SetupPending = true;
    RedrawRequest();
}

void TForm1::FormResize()
{
    if (isMinimized())
        RedrawRequest();
}

void TForm1::RestoreWallpaper()
{
    env_.desktop.restore(StartupWallpaper);
    // The desktop no longer shows the clock, so the next install has to hand over the whole
    // picture, not just the latest changes.
    face_.forgetInstall();
    clockFile_.release();
}

void TForm1::InstallClockBitmap()
{
    // The file and the desktop were both brought to the last install; a write
    // that fails leaves the desktop to be given all of it next time.
    const QImage& image = Image1->bitmap().image();
    const QRegion changed = face_.takeChangesSinceInstall();
    try {
        clockFile_.write(image, changed);
    } catch (...) {
        face_.forgetInstall();
        throw;
    }
    // Reached only when the write did not throw, so the desktop is not sent to a file that missed
    // this image.
    env_.desktop.install({clockFile_.path(), image, changed});
}

}  // namespace kuvelo
