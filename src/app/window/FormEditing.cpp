// The theme editing controls: TForm1's handlers of the hand and picture
// files, the hand sizes and the pivots.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <optional>

#include "app/window/MainWindow.h"
#include "platform/BitmapFile.h"
#include "platform/PictureFile.h"
#include "platform/Error.h"
#include "platform/PathSplit.h"
#include "platform/TIniFile.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "themes/HandFile.h"

namespace kuvelo {

namespace {

// A file-open dialog: its filter, and where the window keeps the file chosen
// last in it, on which it opens the next time.
struct OpenDialog {
    const char* filter;
    std::string TForm1::*lastFile;
};
// How far Shift with an arrow key moves a pivot, in pixels.
constexpr int kPivotLongStep = 10;

// One dialog serves both hands.
const OpenDialog kOpenDialog1{"時計の針 (*.hnd)", &TForm1::OpenDialog1File};
const OpenDialog kOpenDialog2{"壁紙 (*.bmp);;画像 (*.bmp *.png *.jpg *.jpeg *.gif *.webp *.tif *.tiff)",
                              &TForm1::OpenDialog2File};

std::optional<std::string> Run(TForm1& form, const OpenDialog& dialog)
{
    std::string& last = form.*dialog.lastFile;
    std::optional<std::string> file = form.environment().dialogs.openFile(&form, dialog.filter, last);
    if (file)
        last = *file;
    return file;
}

// A theme stores a file as its directory and its name, each a profile value;
// a longer one would be cut and name another file at the next start.
void RequireStorable(const std::string& file)
{
    if (DirectoryPart(file).size() > kMaxProfileValueBytes || NamePart(file).size() > kMaxProfileValueBytes)
        throw Error::format(msg::kPathTooLong, file);
}

// The picked hand file, loaded before anything changes: a file that does not
// load leaves the path and the figure as they were, so a bad pick is never
// saved into the theme.
void PickHandFile(TForm1& form, QLineEdit* edit, std::string& path, HandFigure& figure,
                  const std::array<int8_t, 6>& builtin)
{
    const std::optional<std::string> file = Run(form, kOpenDialog1);
    if (!file)
        return;
    RequireStorable(*file);
    HandFigure loaded = figure;
    LoadHandFigure(*file, builtin, loaded);
    edit->setText(QString::fromStdString(*file));
    path = edit->text().toStdString();
    figure = loaded;
    form.RedrawRequest();
}

}  // namespace

void TForm1::Button1Click()
{
    PickHandFile(*this, Edit1, settings.HourHandFile, HourFigure, kBuiltinHourFigure);
}

void TForm1::Button2Click()
{
    PickHandFile(*this, Edit2, settings.MinuteHandFile, MinuteFigure, kBuiltinMinuteFigure);
}

void TForm1::Button3Click()
{
    const std::optional<std::string> file = Run(*this, kOpenDialog2);
    if (!file)
        return;
    RequireStorable(*file);
    // Loaded first, as the hand files are: a file that is no picture leaves
    // the path and the picture as they were.
    LoadedPicture picture = LoadPictureFile(*file);
    Edit3->setText(QString::fromStdString(*file));
    settings.PictureFile = Edit3->text().toStdString();
    SetPicture(std::move(picture));
    RedrawRequest();
    // The pivots stay where they were, whatever the new picture's size.
    const QSize client = SetupClientSize(Image2->height(), kSetupMargin);
    setClientSize(client.width(), client.height());
}

void TForm1::SpinEdit1Change()
{
    settings.HHSize = static_cast<int16_t>(SpinEdit1->value());
    RedrawRequest();
}

void TForm1::SpinEdit2Change()
{
    settings.MHSize = static_cast<int16_t>(SpinEdit2->value());
    RedrawRequest();
}

void TForm1::Image1MouseDown(Qt::MouseButton, int x, int y)
{
    // The clock shown alone places no pivot; there a double click brings the
    // setup controls back instead.
    if (settings.ClockMode == ModeNormal)
        return;
    if (CheckBox2->isChecked()) {
        settings.MX = static_cast<int16_t>(x);
        settings.MY = static_cast<int16_t>(y);
    }
    if (CheckBox1->isChecked()) {
        settings.HX = static_cast<int16_t>(x);
        settings.HY = static_cast<int16_t>(y);
    }
    RedrawRequest();
    DescribePicture();
}

void TForm1::Image1KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (settings.ClockMode == ModeNormal) {
        const bool back = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Menu
                          || (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier));
        if (back)
            Image1DblClick();
        return;
    }
    const int step = (modifiers & Qt::ShiftModifier) ? kPivotLongStep : 1;
    int dx = 0;
    int dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    default: return;
    }
    // Within the picture, where a click can place a pivot.
    const auto moved = [&](int16_t& x, int16_t& y) {
        x = static_cast<int16_t>(std::clamp(x + dx, 0, std::max(0, Image1->width() - 1)));
        y = static_cast<int16_t>(std::clamp(y + dy, 0, std::max(0, Image1->height() - 1)));
    };
    if (!CheckBox1->isChecked() && !CheckBox2->isChecked())
        return;
    if (CheckBox2->isChecked())
        moved(settings.MX, settings.MY);
    if (CheckBox1->isChecked())
        moved(settings.HX, settings.HY);
    RedrawRequest();
    DescribePicture();
}

}  // namespace kuvelo
