// The help menu: TForm1's handlers of "目次" and "バージョン情報".
#include "app/MainWindow.h"

namespace kuvelo {

void TForm1::ContClick()
{
    env_.help.contents(this);
}

void TForm1::VerClick() {}

}  // namespace kuvelo
