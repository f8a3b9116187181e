// TForm1's side of "Env.ini": the settings read at creation, the write at
// close, and loading the hand figures and the theme picture.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include "app/window/MainWindow.h"
#include "data/BuiltinPictures.h"
#include "platform/BitmapFile.h"
#include "platform/PictureFile.h"
#include "platform/Error.h"
#include "platform/TIniFile.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "themes/HandFile.h"

namespace kuvelo {

void TForm1::SettingsRead()
{
    bool unreadable = false;
    std::string reason;
    {
        const TIniFile ini(EnvIniFile());
        ReadSettings(ini, settings, CheckBox4->isChecked(), {Image2->width(), Image2->height()}, ProgramDir());
        unreadable = ini.Unreadable();
        reason = ini.UnreadableReason();
    }
    CheckBox4->setChecked(settings.CheckOn);
    Smooth->setChecked(settings.SmoothHands);
    OverWallpaperItem->setChecked(settings.OverWallpaper);
    ComboBox1->setText(QString::fromStdString(settings.SectName));
    // A file that does not load is shown in its box and the built-in part
    // stands in, so the rest of the creation still runs: one bad file must not
    // leave the window without its theme list. The paths stay, so nothing
    // the user chose is lost from the theme.
    if (!dispatch_.run([this] { LoadHourHand(); }))
        LoadHandFigure("", kBuiltinHourFigure, HourFigure);
    if (!dispatch_.run([this] { LoadMinuteHand(); }))
        LoadHandFigure("", kBuiltinMinuteFigure, MinuteFigure);
    if (!settings.PictureFile.empty())
        dispatch_.run([this] { LoadPicture(settings.PictureFile); });  // else the built-in picture stays
    Edit1->setText(QString::fromStdString(settings.HourHandFile));
    Edit2->setText(QString::fromStdString(settings.MinuteHandFile));
    Edit3->setText(QString::fromStdString(settings.PictureFile));
    SpinEdit1->setValue(settings.HHSize);
    SpinEdit2->setValue(settings.MHSize);
    FillThemeList();
    // Said once the rest has started on the defaults: the file is never
    // written over, so the close will refuse as well.
    if (unreadable) {
        const std::string message = Error::format(msg::kCannotOpen, EnvIniFile()).what();
        throw Error(reason.empty() ? message : message + ": " + reason);
    }
}

void TForm1::SettingsWrite()
{
    settingsSaved_ = false;
    const bool converted = WriteSettingsFile(EnvIniFile(), settings, CheckBox4->isChecked());
    settingsSaved_ = true;
    if (converted)
        SayConvertedToUtf8();
}

void TForm1::SayConvertedToUtf8()
{
    env_.dialogs.errorBox(this, Error::format(msg::kConvertedToUtf8, EnvIniFile()).what());
}

void TForm1::LoadHourHand()
{
    LoadHandFigure(settings.HourHandFile, kBuiltinHourFigure, HourFigure);
}

void TForm1::LoadMinuteHand()
{
    LoadHandFigure(settings.MinuteHandFile, kBuiltinMinuteFigure, MinuteFigure);
}

void TForm1::LoadPicture(const std::string& file)
{
    SetPicture(file.empty() ? LoadedPicture{Bitmap(BuiltinClockPicture()), {}} : LoadPictureFile(file));
}

void TForm1::SetPicture(LoadedPicture picture)
{
    PictureLayer = std::move(picture.layer);
    // Shown in the editor on the window's own background.
    Image2->setBitmap(PictureLayer.isNull() ? std::move(picture.bitmap)
                                            : Bitmap(FlattenPicture(PictureLayer, palette().color(QPalette::Window).rgb())));
}

}  // namespace kuvelo
