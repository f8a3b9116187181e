// The schedule page: TForm1's handlers of the schedule editor.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "app/MainWindow.h"
#include "platform/widgets/SpinEdit.h"
#include "schedule/Schedule.h"

namespace kuvelo {

namespace {

using EditMember = QLineEdit* TForm1::*;
using ButtonMember = QPushButton* TForm1::*;

// The edit of each schedule time, in the order of ScheduleTimes: three rows of
// a normal start and a wallpaper start.
constexpr std::array<EditMember, 6> kTimeEdits{&TForm1::Edit4, &TForm1::Edit5, &TForm1::Edit6,
                                               &TForm1::Edit7, &TForm1::Edit8, &TForm1::Edit9};

// The edit each "Set" button fills. The buttons of the second row were placed
// the other way round, so Button11 fills the normal start and Button10 the
// wallpaper start.
constexpr std::array<std::pair<ButtonMember, EditMember>, 6> kSetButtons{{
    {&TForm1::Button8, &TForm1::Edit4},
    {&TForm1::Button9, &TForm1::Edit5},
    {&TForm1::Button11, &TForm1::Edit6},
    {&TForm1::Button10, &TForm1::Edit7},
    {&TForm1::Button12, &TForm1::Edit8},
    {&TForm1::Button13, &TForm1::Edit9},
}};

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
    form.GroupBox5->setVisible(open);
    if (open)
        form.Button6->setFocus();
}

void FillFromSpinEdits(TForm1& form, ButtonMember button)
{
    const auto row = std::find_if(kSetButtons.begin(), kSetButtons.end(),
                                  [&](const auto& entry) { return entry.first == button; });
    const auto value =
        static_cast<int16_t>(form.SpinEdit5->value() * kMinutesPerHour + form.SpinEdit6->value());
    (form.*(row->second))->setText(QString::fromStdString(FormatScheduleTime(value)));
}

}  // namespace

void TForm1::SpecialClick()
{
    // The clock alone has no room for the page: the setup arrangement comes
    // first, as a double click on the clock brings it.
    if (ClockMode == ModeNormal)
        Image1DblClick();
    for (size_t i = 0; i < kTimeEdits.size(); ++i)
        (this->*kTimeEdits[i])->setText(QString::fromStdString(FormatScheduleTime(ScheduleTimes[i])));
    ShowSchedulePage(*this, true);
}

void TForm1::Button6Click()
{
    // A text that fails stops the apply there: the times before it are taken,
    // and the page stays open so that it can be mended or cancelled.
    for (size_t i = 0; i < kTimeEdits.size(); ++i)
        ScheduleTimes[i] = ParseScheduleTime((this->*kTimeEdits[i])->text().toStdString());
    ShowSchedulePage(*this, false);
}

void TForm1::Button7Click()
{
    ShowSchedulePage(*this, false);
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

void TForm1::Button8Click() { FillFromSpinEdits(*this, &TForm1::Button8); }
void TForm1::Button9Click() { FillFromSpinEdits(*this, &TForm1::Button9); }
void TForm1::Button10Click() { FillFromSpinEdits(*this, &TForm1::Button10); }
void TForm1::Button11Click() { FillFromSpinEdits(*this, &TForm1::Button11); }
void TForm1::Button12Click() { FillFromSpinEdits(*this, &TForm1::Button12); }
void TForm1::Button13Click() { FillFromSpinEdits(*this, &TForm1::Button13); }

}  // namespace kuvelo
