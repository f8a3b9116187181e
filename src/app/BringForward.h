#pragma once

class QWidget;

namespace kuvelo {

// Brings the window forward as a click on its taskbar entry does: out of the
// minimised state (a maximised window stays maximised), raised and active,
// with every dialog of it that is open brought up above it. Whatever the
// window does when the user restores it follows from the state change.
void BringForward(QWidget& window);

}  // namespace kuvelo
