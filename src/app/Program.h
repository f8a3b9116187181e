#pragma once

#include <optional>

#include "platform/process/SingleInstance.h"
#include "platform/process/TerminationSignals.h"

class QApplication;

namespace kuvelo {

class TForm1;
struct Environment;

// What lives as long as the process around the clock's window: the
// termination signals, the instance lock, then, for the one instance that
// runs, the way back to the window (`kuvelo --show`), the cursor's blink, the
// sleep, clock-step, time zone and screen watchers and the display's loss.
// run() makes the last ones in that order and they end in the reverse, after
// the window has closed.
class Program {
public:
    // Catches the termination signals from now on: one that comes during a
    // long start (a list of many themes) closes the window once it stands.
    Program() = default;

    // Takes the instance lock, after the window was created, so a second
    // start reads its settings like the first before it gives way. False:
    // another instance holds it, and this start gives way quietly, never
    // ticking, so it draws, writes and installs nothing.
    bool takeInstanceLock();

    // Shows the window and runs the clock until the window closes; the exit
    // status. Only after takeInstanceLock() said true.
    int run(QApplication& app, TForm1& form, const Environment& environment);

private:
    TerminationSignals termination_;
    std::optional<SingleInstance> instance_;
};

}  // namespace kuvelo
