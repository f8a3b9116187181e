// The help menu: TForm1's handlers of "目次" and "バージョン情報".
#include <QDialog>

#include "app/window/MainWindow.h"

namespace kuvelo {

void TForm1::ContClick()
{
    env_.help.contents(this);
}

void TForm1::VerClick()
{
    // Modal: the window takes no input meanwhile, the clock keeps ticking.
    if (AboutBox)
        AboutBox->exec();
}

}  // namespace kuvelo
