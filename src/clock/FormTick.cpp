// The minute tick and the test mode: TForm1's handlers of the clock.
#include <QCheckBox>
#include <QLabel>
#include "app/MainWindow.h"
#include "clock/ClockHands.h"
#include "platform/BitmapFile.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/Timer.h"
#include "schedule/Schedule.h"

namespace kuvelo {

void TForm1::Timer1Timer()
{
    if (SetupPending)
        ClockMode = ModeSetup;
    SetupPending = false;

    const TimeOfDay now = env_.localTime.now();
    Timer1->setInterval(static_cast<uint16_t>((60 - now.second) * 1000));

    Image1->refresh(face_.clear(Image2->bitmap(), Image1->bitmap()));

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
    const QRegion changed = face_.drawHands(Image1->bitmap(), MinuteFigure,
                                            {MinuteHandAngle(m), HandScale(MHSize), MX, MY}, HourFigure,
                                            {HourHandAngle(h, m), HandScale(HHSize), HX, HY});
    Image1->refresh(changed);

    if (ClockMode == ModeWallpaper) {
        SaveBitmapFile(Image1->bitmap().image(), ClockBitmapFile());
        InstallClockBitmap();
    }

    if (LayoutPending)
        ArrangeWindow(ClockMode);
    LayoutPending = false;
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
