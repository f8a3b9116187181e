// The minute tick and the test mode: TForm1's handlers of the clock.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include "app/MainWindow.h"
#include "clock/ClockHands.h"
#include "platform/BitmapFile.h"
#include "platform/StrToInt.h"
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

    const std::string timeText = FormatLongTime(env_.localTime.now());
    std::string hourText = timeText.substr(0, 2);
    std::string minuteText = timeText.substr(3, 2);
    const std::string secondText = timeText.substr(6, 2);

    const int32_t s = StrToInt(secondText);
    Timer1->setInterval(static_cast<uint16_t>((60 - s) * 1000));

    if (CheckBox4->isChecked()) {
        const bool normal = IsNormalPeriod(timeText, ScheduleTimes);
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

    if (CheckBox3->isChecked()) {
        hourText = std::to_string(SpinEdit3->value());
        minuteText = std::to_string(SpinEdit4->value());
    }

    {
        const int32_t m = StrToInt(minuteText);
        const int32_t h = StrToInt(hourText);
        // At the screen's own scale, so the hands are as sharp as it allows.
        const ClockFace face{Image2->bitmap(), HourFigure, MinuteFigure, HX, HY, MX, MY, HHSize, MHSize};
        Image1->setBitmap(DrawClock(face, h, m, {SmoothHands, devicePixelRatioF()}));
    }

    if (ClockMode == ModeWallpaper) {
        SaveBitmapFile(Image1->bitmap().image(), ClockBitmapFile());
        InstallClockBitmap();
    }

    if (LayoutPending)
        ArrangeWindow(ClockMode);
    LayoutPending = false;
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
