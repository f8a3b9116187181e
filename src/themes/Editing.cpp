// The theme editing controls: TForm1's handlers of the hand sizes.
#include "app/MainWindow.h"
#include "platform/widgets/SpinEdit.h"

namespace kuvelo {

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

}  // namespace kuvelo

namespace kuvelo {

void TForm1::Button1Click() {}
void TForm1::Button2Click() {}
void TForm1::Button3Click() {}
void TForm1::Image1MouseDown(Qt::MouseButton, int, int) {}

}  // namespace kuvelo
