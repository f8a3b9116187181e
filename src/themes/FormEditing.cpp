// The theme editing controls: TForm1's handlers of the hand and picture
// files, the hand sizes and the pivots.
#include <QCheckBox>
#include <QLineEdit>
#include <optional>

#include "app/MainWindow.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"

namespace kuvelo {

namespace {

// A file-open dialog: its filter, and where the window keeps the file chosen
// last in it, on which it opens the next time.
struct OpenDialog {
    const char* filter;
    std::string TForm1::*lastFile;
};
// One dialog serves both hands.
const OpenDialog kOpenDialog1{"時計の針 (*.hnd)", &TForm1::OpenDialog1File};
const OpenDialog kOpenDialog2{"壁紙 (*.bmp)", &TForm1::OpenDialog2File};

std::optional<std::string> Run(TForm1& form, const OpenDialog& dialog)
{
    std::string& last = form.*dialog.lastFile;
    std::optional<std::string> file = form.environment().dialogs.openFile(&form, dialog.filter, last);
    if (file)
        last = *file;
    return file;
}

}  // namespace

void TForm1::Button1Click()
{
    const std::optional<std::string> file = Run(*this, kOpenDialog1);
    if (!file)
        return;
    Edit1->setText(QString::fromStdString(*file));
    HourHandFile = Edit1->text().toStdString();
    LoadHourHand();
    RedrawRequest();
}

void TForm1::Button2Click()
{
    const std::optional<std::string> file = Run(*this, kOpenDialog1);
    if (!file)
        return;
    Edit2->setText(QString::fromStdString(*file));
    MinuteHandFile = Edit2->text().toStdString();
    LoadMinuteHand();
    RedrawRequest();
}

void TForm1::Button3Click()
{
    const std::optional<std::string> file = Run(*this, kOpenDialog2);
    if (!file)
        return;
    Edit3->setText(QString::fromStdString(*file));
    PictureFile = Edit3->text().toStdString();
    LoadPicture(PictureFile);
    RedrawRequest();
    // The pivots stay where they were, whatever the new picture's size.
    const QSize client = SetupClientSize(Image2->height(), kSetupMargin);
    setClientSize(client.width(), client.height());
}

void TForm1::SpinEdit1Change()
{
    HHSize = static_cast<int16_t>(SpinEdit1->value());
    RedrawRequest();
}

void TForm1::SpinEdit2Change()
{
    MHSize = static_cast<int16_t>(SpinEdit2->value());
    RedrawRequest();
}

void TForm1::Image1MouseDown(Qt::MouseButton, int x, int y)
{
    // The clock shown alone places no pivot; there a double click brings the
    // setup controls back instead.
    if (ClockMode == ModeNormal)
        return;
    if (CheckBox2->isChecked()) {
        MX = static_cast<int16_t>(x);
        MY = static_cast<int16_t>(y);
    }
    if (CheckBox1->isChecked()) {
        HX = static_cast<int16_t>(x);
        HY = static_cast<int16_t>(y);
    }
    RedrawRequest();
}

}  // namespace kuvelo
