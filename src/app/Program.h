#pragma once

#include "platform/process/SingleInstance.h"

class QApplication;

namespace kuvelo {

class TForm1;
struct Environment;

// What lives as long as the process around the clock's window: the instance
// lock, then, for the one instance that runs, the termination signals, the
// cursor's blink, the sleep and clock-step watchers and the display's loss.
// run() makes them in that order and they end in the reverse, after the
// window has closed.
class Program {
public:
    // Takes the instance lock, after the window was created, so a second
    // start reads its settings like the first before it gives way.
    explicit Program(TForm1& form);

    // Another instance holds the lock: this start gives way quietly, never
    // ticking, so it draws, writes and installs nothing.
    bool anotherIsRunning() const { return anotherIsRunning_; }

    // Shows the window and runs the clock until the window closes; the exit status.
    int run(QApplication& app, const Environment& environment);

private:
    TForm1& form_;
    SingleInstance instance_;
    bool anotherIsRunning_;
};

}  // namespace kuvelo
