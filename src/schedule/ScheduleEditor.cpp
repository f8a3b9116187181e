// The schedule page: TForm1's handlers of the schedule editor.
#include "app/MainWindow.h"

namespace kuvelo {

void TForm1::SpecialClick() {}
void TForm1::Button6Click() {}
void TForm1::Button7Click() {}
void TForm1::SpinEdit5Change() {}
void TForm1::SpinEdit6Change() {}
void TForm1::Button8Click() {}
void TForm1::Button9Click() {}
void TForm1::Button10Click() {}
void TForm1::Button11Click() {}
void TForm1::Button12Click() {}
void TForm1::Button13Click() {}

}  // namespace kuvelo
