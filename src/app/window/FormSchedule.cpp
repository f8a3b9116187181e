// The schedule page: TForm1's handlers of the schedule editor.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <initializer_list>
#include <utility>

#include "app/window/MainWindow.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "schedule/Schedule.h"

namespace kuvelo {

namespace {

// The edit of each schedule time, in the order of ScheduleTimes: three rows of
// a normal start and a wallpaper start.
std::array<QLineEdit*, kScheduleTimeCount> TimeEdits(TForm1& form)
{
    return {form.Edit4, form.Edit5, form.Edit6, form.Edit7, form.Edit8, form.Edit9};
}

constexpr int kMinutesPerHour = 60;
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;

// Opens or closes the page. While it is open the controls it covers are out
// of reach, by mouse and keyboard alike, and so are the mode items: only the
// page and the rest of the menu can be reached.
void ShowSchedulePage(TForm1& form, bool open)
{
    form.Normal->setEnabled(!open);
    form.Kuvelo->setEnabled(!open);
    form.Special->setEnabled(!open);
    for (QWidget* covered : std::initializer_list<QWidget*>{
             form.GroupBox1, form.GroupBox2, form.GroupBox3, form.GroupBox4, form.CheckBox1, form.CheckBox2,
             form.CheckBox3, form.SpinEdit3, form.SpinEdit4})
        covered->setEnabled(!open);
    // The picture beside the page keeps its mouse, but the keyboard stays on the page.
    form.Image1->setFocusPolicy(open ? Qt::NoFocus : Qt::TabFocus);
    form.GroupBox5->setVisible(open);
    if (open)
        form.Button6->setFocus();
}

// The time of the spin edits into the edit of a "Set" button.
void Fill(TForm1& form, QLineEdit* edit)
{
    const auto value =
        static_cast<int16_t>(form.SpinEdit5->value() * kMinutesPerHour + form.SpinEdit6->value());
    edit->setText(QString::fromStdString(FormatScheduleTime(value)));
}

}  // namespace

void TForm1::SpecialClick()
{
    // The clock alone has no room for the page: the setup arrangement shows
    // as long as the page is open, and the mode stays, so a running schedule
    // keeps switching and the clock alone comes back when the page closes.
    // It is the arrangement that counts, not the mode: the window restored
    // from the desktop shows the clock alone when that is what it had.
    ScheduleFromClockAlone = borderStyle() == BorderStyle::Dialog && !SetupPending;
    scheduleOpenedIn_ = settings.ClockMode;
    if (ScheduleFromClockAlone)
        ArrangeWindow(ModeSetup);
    const auto edits = TimeEdits(*this);
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(QString::fromStdString(FormatScheduleTime(settings.ScheduleTimes[i])));
    ShowSchedulePage(*this, true);
}

void TForm1::Button6Click()
{
    // A text that fails stops the apply there: the times before it are taken,
    // and the page stays open so that it can be mended or cancelled.
    const auto edits = TimeEdits(*this);
    for (size_t i = 0; i < edits.size(); ++i)
        settings.ScheduleTimes[i] = ParseScheduleTime(edits[i]->text().toStdString());
    CloseSchedulePage();
}

void TForm1::Button7Click()
{
    CloseSchedulePage();
}

void TForm1::CloseSchedulePage()
{
    ShowSchedulePage(*this, false);
    // The page's buttons are gone; the focus goes back to the first control
    // (or, on the clock alone, to the clock).
    ComboBox1->setFocus();
    // Unless a mode was chosen meanwhile: a double click on the clock or the
    // schedule's own switch stands.
    if (std::exchange(ScheduleFromClockAlone, false) && settings.ClockMode == scheduleOpenedIn_ && !SetupPending
        && (settings.ClockMode == ModeNormal || settings.ClockMode == ModeWallpaper))
        ArrangeWindow(ModeNormal);
}

// The hour runs from -1 to 24 and the minute from -1 to 60: the values one
// beyond each end only carry over to the other end.
void TForm1::SpinEdit5Change()
{
    if (SpinEdit5->value() == -1)
        SpinEdit5->setValue(kLastHour);
    else if (SpinEdit5->value() == kLastHour + 1)
        SpinEdit5->setValue(0);
}

void TForm1::SpinEdit6Change()
{
    if (SpinEdit6->value() == -1) {
        SpinEdit5->setValue(SpinEdit5->value() - 1);
        SpinEdit6->setValue(kLastMinute);
    } else if (SpinEdit6->value() == kLastMinute + 1) {
        SpinEdit5->setValue(SpinEdit5->value() + 1);
        SpinEdit6->setValue(0);
    }
}

// The buttons of the second row were placed the other way round, so Button11
// fills its normal start and Button10 its wallpaper start.
void TForm1::Button8Click() { Fill(*this, Edit4); }
void TForm1::Button9Click() { Fill(*this, Edit5); }
void TForm1::Button10Click() { Fill(*this, Edit7); }
void TForm1::Button11Click() { Fill(*this, Edit6); }
void TForm1::Button12Click() { Fill(*this, Edit8); }
void TForm1::Button13Click() { Fill(*this, Edit9); }

}  // namespace kuvelo
