// The theme catalogue: TForm1's theme list, and switching, saving and
// deleting themes.
#include <QLineEdit>
#include <QSet>
#include <QStringList>

#include "app/window/MainWindow.h"
#include "platform/Codepage.h"
#include "platform/TIniFile.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Picture.h"
#include "platform/widgets/SpinEdit.h"
#include "themes/HandFile.h"

namespace kuvelo {

namespace {

// Makes the named theme the current one, reading it through ini: the settings,
// the spin edits (whose change handlers take the sizes as shown).
void ReadThemeNamed(TForm1& form, const TIniFile& ini, const std::string& name, ThemeRead variant)
{
    form.settings.SectName = CutToBytes(name, kMaxProfileValueBytes);
    const QSize shown = form.Image1->shownSize();
    ReadTheme(ini, form.settings, variant, {shown.width(), shown.height()}, form.ProgramDir());
    form.SpinEdit1->setValue(form.settings.HHSize);
    form.SpinEdit2->setValue(form.settings.MHSize);
}

// Shows the current theme after ReadThemeNamed: the paths, the figures, the
// picture, the window's size, and a redraw. A load that fails ends it there.
void ShowReadTheme(TForm1& form)
{
    form.Edit1->setText(QString::fromStdString(form.settings.HourHandFile));
    form.Edit2->setText(QString::fromStdString(form.settings.MinuteHandFile));
    form.Edit3->setText(QString::fromStdString(form.settings.PictureFile));
    form.LoadHourHand();
    form.LoadMinuteHand();
    form.LoadPicture(form.settings.PictureFile);
    const QSize client = form.SetupClientSize(form.Image2->height(), kThemeSwitchMargin);
    form.setClientSize(client.width(), client.height());
    form.RedrawRequest();
}

}  // namespace

void TForm1::FillThemeList()
{
    QSet<QString> listed;
    for (int i = 0; i < ComboBox1->count(); ++i)
        listed.insert(ComboBox1->itemText(i));
    QStringList added;
    for (const std::string& name : ThemeNamesFromFile(EnvIniFile())) {
        const QString entry = QString::fromStdString(name);
        if (!listed.contains(entry)) {
            listed.insert(entry);
            added.append(entry);
        }
    }
    ComboBox1->addSorted(added);
}

bool TForm1::IsNewThemeName(const std::string& name) const
{
    const QString entry = QString::fromStdString(name);
    for (int i = 0; i < ComboBox1->count(); ++i)
        if (ComboBox1->itemText(i) == entry)
            return false;
    return true;
}

void TForm1::ComboBox1Change()
{
    // Only a pick from the list switches; typing a name loads nothing.
    if (!ThemeClickPending)
        return;
    const std::string name = ComboBox1->text().toStdString();
    if (name.empty())
        return;
    ThemeClickPending = false;
    {
        TIniFile ini(EnvIniFile());
        WriteThemeInUse(ini, settings);
        ReadThemeNamed(*this, ini, name, ThemeRead::Switch);
        if (ini.ConvertedToUtf8())
            SayConvertedToUtf8();
    }
    ShowReadTheme(*this);
}

void TForm1::ComboBox1Click()
{
    ThemeClickPending = true;
}

void TForm1::ComboBox1KeyPress(QChar)
{
    ThemeClickPending = false;
}

void TForm1::Button4Click()
{
    const QString text = ComboBox1->text();
    if (text.isEmpty())
        return;
    const std::string name = text.toStdString();
    if (IsNewThemeName(name))
        ComboBox1->addSorted(text);
    TIniFile ini(EnvIniFile());
    settings.SectName = CutToBytes(name, kMaxProfileValueBytes);
    TIniFile::Batch save(ini);
    WriteTheme(ini, settings);
    save.commit();
    if (ini.ConvertedToUtf8())
        SayConvertedToUtf8();
}

void TForm1::Button5Click()
{
    const std::string name = ComboBox1->text().toStdString();
    if (name.empty())
        return;
    // The section "Default" holds the global settings too; "default" names it
    // as well. A click that does nothing would look like a fault.
    if (SameProfileName(name, envini::kDefaultSection)) {
        env_.dialogs.errorBox(this, "[" + name + "]は全体の設定を持つため削除できません");
        return;
    }
    if (!env_.dialogs.askYesNo(this, "[" + name + "]を削除します"))
        return;
    const bool inUse = SameProfileName(name, settings.SectName);
    {
        TIniFile ini(EnvIniFile());
        ini.EraseSection(name);
    }
    ComboBox1->clearAll();
    ComboBox1->setText(QString::fromUtf8(envini::kDefaultSection.data(),
                                         static_cast<qsizetype>(envini::kDefaultSection.size())));
    FillThemeList();
    // The theme in use is gone: "Default" takes its place, so the next write
    // does not bring the deleted section back.
    if (inUse) {
        {
            const TIniFile ini(EnvIniFile());
            // A "Default" without theme keys (a hand-made "Env.ini") means
            // the built-in parts, not files of made-up names.
            ReadThemeNamed(*this, ini, std::string(envini::kDefaultSection), ThemeRead::Start);
        }
        ShowReadTheme(*this);
    }
}

}  // namespace kuvelo
