#pragma once

#include <memory>
#include <optional>

class QApplication;

namespace kuvelo {

// What the words of a start ask for, answered where no window is needed:
// `kuvelo --show` by the clock that runs, the command line's work.
struct StartRequest {
    std::optional<int> answered;  // the exit status where nothing more is to be done
    bool show = false;            // `--show` with no clock running: start one, shown
};
StartRequest AnswerWithoutWindow(int argc, char* argv[]);

// Qt on the display server chosen before it starts (Qt aborts where it finds
// none), with the environment it is started in given back after; null, said
// on stderr, where there is no graphical session.
std::unique_ptr<QApplication> StartQt(int& argc, char* argv[]);

// The clock's run: the termination signals, the instance lock and the way
// back to the window first; then, only for the instance that holds the lock,
// the program's folders, the desktop with its crash recovery, the window and
// the run until it closes. The exit status.
int RunClock(QApplication& app, bool showRequested);

// Ends the process with status before Qt's own teardown where Qt's Wayland
// client could wait for good in it; else gives status back.
int EndBeforeQtTeardown(int status);

}  // namespace kuvelo
