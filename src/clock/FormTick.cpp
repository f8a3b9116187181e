// The minute tick and the test mode: TForm1's handlers of the clock.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include "app/MainWindow.h"
#include "clock/ClockHands.h"
#include "platform/BitmapFile.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/process/Timer.h"
#include "schedule/Schedule.h"

namespace kuvelo {

void TForm1::Timer1Timer()
{
    if (SetupPending)
        ClockMode = ModeSetup;
    SetupPending = false;

    const TimeOfDay now = env_.localTime.now();
    Timer1->setInterval(static_cast<uint16_t>((60 - now.second) * 1000));

    // At the screen's own pixel ratio, so the hands are as sharp as it allows.
    const ClockStyle style{SmoothHands, devicePixelRatioF()};
    const double scale = ClockScale(style);
    const Bitmap& clean = ScaledCleanPicture(scale);
    Image1->setScale(scale);
    Image1->refresh(face_.clear(clean, Image1->bitmap()));

    if (CheckBox4->isChecked()) {
        const bool normal = IsNormalPeriod(static_cast<int16_t>(now.minuteOfDay()), ScheduleTimes);
        if (normal && ClockMode == ModeWallpaper) {
            ClockMode = ModeNormal;
            ArrangeWindow(ModeNormal);
            RestoreWallpaper();
        } else if (!normal && ClockMode == ModeNormal) {
            ArrangeWindow(ModeSetup);
            ClockMode = ModeWallpaper;
            ArrangeWindow(ModeWallpaper);
        }
    }

    // Test mode shows the chosen time; the interval and the schedule keep the real one.
    const bool test = CheckBox3->isChecked();
    const int32_t h = test ? SpinEdit3->value() : now.hour;
    const int32_t m = test ? SpinEdit4->value() : now.minute;
    const ClockTheme theme{Image2->bitmap(), HourFigure, MinuteFigure, HX, HY, MX, MY, HHSize, MHSize};
    const HandPlacements at = PlaceHands(theme, h, m, scale);
    const QRegion changed =
        face_.drawHands(Image1->bitmap(), MinuteFigure, at.minute, HourFigure, at.hour, {style.smooth, scale});
    Image1->refresh(changed);

    if (ClockMode == ModeWallpaper) {
        SaveBitmapFile(Image1->bitmap().image(), ClockBitmapFile());
        InstallClockBitmap();
    }

    if (LayoutPending)
        ArrangeWindow(ClockMode);
    LayoutPending = false;
}

const Bitmap& TForm1::ScaledCleanPicture(double scale)
{
    if (scale == 1.0)
        return Image2->bitmap();
    // Kept while the picture and the ratio stay, so a tick still redraws only the hands.
    const int64_t from = Image2->bitmap().image().cacheKey();
    if (from != scaledFrom_ || scale != scaledAt_) {
        scaledPicture_ = ScaledPicture(Image2->bitmap(), scale);
        scaledFrom_ = from;
        scaledAt_ = scale;
    }
    return scaledPicture_;
}

void TForm1::SmoothClick()
{
    SmoothHands = Smooth->isChecked();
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
