// The theme catalogue: TForm1's theme list.
#include "app/MainWindow.h"
#include "platform/widgets/ComboBox.h"
#include "themes/HandFile.h"

namespace kuvelo {

// Adds to the entries already in the box. The list is searched again before each name goes in, so
// a name that occurs twice in the file is added once; the default section's name is left out.
void TForm1::FillThemeList()
{
    for (const std::string& name : ThemeNamesFromFile(EnvIniFile()))
        if (IsNewThemeName(name) && name != envini::kDefaultSectName)
            ComboBox1->addSorted(QString::fromStdString(name));
}

bool TForm1::IsNewThemeName(const std::string& name) const
{
    const QString entry = QString::fromStdString(name);
    // QString's == is case-sensitive, so names that differ only in case both count as new.
    for (int i = 0; i < ComboBox1->count(); ++i)
        if (ComboBox1->itemText(i) == entry)
            return false;
    return true;
}

}  // namespace kuvelo

namespace kuvelo {

void TForm1::ComboBox1Change() {}
void TForm1::ComboBox1Click() {}
void TForm1::ComboBox1KeyPress(QChar) {}
void TForm1::Button4Click() {}
void TForm1::Button5Click() {}

}  // namespace kuvelo
