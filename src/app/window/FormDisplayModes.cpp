// The three display modes: TForm1's arrangements and the handlers that
// switch between them.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/window/MainWindow.h"
#include "clock/WindowPlace.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "schedule/Schedule.h"

namespace kuvelo {

void TForm1::ArrangeWindow(int16_t mode)
{
    // A maximised window would keep the window manager's size, and take it
    // again at the next arrangement with a sizeable frame.
    if ((mode == ModeSetup || mode == ModeNormal) && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    // The schedule page needs the setup arrangement: a switch to the clock
    // alone while it is open (the schedule's) leaves the page where it can be
    // read and left, and the clock alone comes when it closes.
    if (mode == ModeNormal && !GroupBox5->isHidden()) {
        ScheduleFromClockAlone = true;
        scheduleOpenedIn_ = ModeNormal;
        if (isMinimized())
            showNormal();  // the clock was asked into the window
        return;
    }
    // The window restored from the desktop shows what it had before; a start
    // in the wallpaper mode had only the designed arrangement, which may cut
    // off a theme's picture, so it takes the setup arrangement first.
    if (mode == ModeWallpaper && !arranged_)
        ArrangeWindow(ModeSetup);
    // The frame the window will have: the one the window manager last drew
    // for that frame style, or the present one's until it has drawn one.
    const QMargins frame = knownFrame(mode == ModeNormal ? BorderStyle::Dialog : BorderStyle::Sizeable);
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
    if (mode == ModeSetup || mode == ModeNormal)
        arranged_ = true;
    const bool recreated = std::exchange(restyled_, false);
    if (recreated)
        recreateWindow();
    if (mode == ModeNormal)
        TakeRememberedPlace();
    if (mode == ModeSetup || mode == ModeNormal)
        KeepOnScreen(frame);
    // Where the new window is asked to stand, once the arrangement is done.
    placePending_ = recreated && isVisible() && !isMinimized();
    placedAt_ = geometry().topLeft();
    SettleControls(mode);
}

void TForm1::SettleControls(int16_t mode)
{
    if (mode != ModeSetup && mode != ModeNormal)
        return;
    const bool setup = mode == ModeSetup;
    CheckBox1->setVisible(setup);
    CheckBox2->setVisible(setup);
    CheckBox3->setVisible(setup);
    const bool test = setup && CheckBox3->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{SpinEdit3, SpinEdit4, Label5, Label6})
        w->setVisible(test);
    Image1->setFocusFrame(setup);
    DescribePicture();
    QWidget* focused = focusWidget();
    if (!setup)
        Image1->setFocus();
    else if (!focused || focused == Image1 || !focused->isVisible())
        ComboBox1->setFocus();
}

void TForm1::DescribePicture()
{
    if (settings.ClockMode == ModeNormal) {
        Image1->setAccessibleDescription(QStringLiteral("Enter かメニューキーで設定の画面に戻ります"));
        return;
    }
    const auto at = [](int x, int y) { return QStringLiteral("(%1, %2)").arg(x).arg(y); };
    Image1->setAccessibleDescription(QStringLiteral("短針中心 %1、長針中心 %2。中心にチェックがあるとき矢印キーで動かします (Shift で 10 ずつ)")
                                         .arg(at(settings.HX, settings.HY), at(settings.MX, settings.MY)));
}

void TForm1::KeepOnScreen(QMargins frame)
{
    // The frame as it is about to be, from the margins it had: the window
    // manager may not have framed a re-created window yet.
    const QRect outer = geometry().marginsAdded(frame);
    std::vector<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.push_back(s->availableGeometry());
    const QPoint inside = KeepInside(outer.topLeft(), outer.size(), areas);
    if (inside != outer.topLeft())
        setGeometry(QRect(inside + QPoint(frame.left(), frame.top()), size()));
}

void TForm1::TakeRememberedPlace()
{
    // Once a run: afterwards the clock stays where the user puts it.
    if (!settings.HasWindowPlace || std::exchange(placed_, true))
        return;
    // The place the user left it in stands over the centring at the first
    // show, even when the window manager frames the window only later.
    centreFramePending_ = false;
    std::vector<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.push_back(s->availableGeometry());
    move(KeepInside({settings.WindowLeft, settings.WindowTop}, frameGeometry().size(), areas));
}

void TForm1::RememberWindowPlace()
{
    // Only the clock alone has a place to keep, not the window that shows the
    // controls for a while (before the first tick, or for the schedule page).
    if (settings.ClockMode != ModeNormal || borderStyle_ != BorderStyle::Dialog || !isVisible() || isMinimized())
        return;
    settings.HasWindowPlace = true;
    settings.WindowLeft = static_cast<int16_t>(x());
    settings.WindowTop = static_cast<int16_t>(y());
}

void TForm1::NormalClick()
{
    settings.ClockMode = ModeNormal;
    ArrangeWindow(ModeNormal);
    RestoreWallpaper();
}

void TForm1::KuveloClick()
{
    settings.ClockMode = ModeWallpaper;
    ArrangeWindow(ModeWallpaper);
    RedrawRequest();
}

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
    env_.desktop.giveBack();
    face_.forgetInstall();
    clockFile_.release();
}

bool TForm1::ClockGoesUpAtStart() const
{
    // As the first tick's schedule step decides.
    if (!CheckBox4->isChecked())
        return settings.ClockMode == ModeWallpaper;
    const bool normal = IsNormalPeriod(static_cast<int16_t>(env_.localTime.now().minuteOfDay()), settings.ScheduleTimes);
    return !normal && (settings.ClockMode == ModeWallpaper || settings.ClockMode == ModeNormal);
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
    env_.desktop.show({clockFile_.path(), image, changed});
}

}  // namespace kuvelo
