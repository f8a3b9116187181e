#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "platform/process/SingleInstance.h"
#include "platform/process/TerminationSignals.h"

class QApplication;

namespace kuvelo {

class QtDialogs;
class ShowListener;
class TForm1;
struct Environment;

// What lives as long as the process around the clock's window, made in the
// order a start needs: the termination signals, the instance lock, the way
// back to the window (`kuvelo --show`); then run() makes the watchers of the
// running clock (the cursor's blink, sleep, clock steps, the time zone, the
// screens, the display's loss) and they end in the reverse order, after the
// window has closed.
class Program {
public:
    // Hears the termination signals from now on. One ends the program at any
    // moment as a close does: a box that is up is closed (its message said
    // on stderr), none opens after it, and the window closes once it stands.
    explicit Program(QtDialogs& dialogs);
    ~Program();

    // False: another instance holds the lock, and this start gives way
    // having read and written nothing. True: the lock is this run's, and a
    // later `kuvelo --show` is heard from now on, raising the start's box
    // until the window stands.
    bool takeInstanceLock();

    // Why `kuvelo --show` cannot reach this run; empty when it can.
    std::string showProblem() const;

    // Shows the window and runs the clock until the window closes (at once
    // where a signal came during the start). The exit status: 1 where the
    // settings could not be written, else 0. Only after takeInstanceLock()
    // said true.
    int run(QApplication& app, TForm1& form, const Environment& environment, bool showRequested);

private:
    void end();
    void bringForward();

    QtDialogs& dialogs_;
    TerminationSignals termination_;
    std::optional<SingleInstance> instance_;
    std::unique_ptr<ShowListener> showListener_;
    TForm1* form_ = nullptr;  // once it runs
    bool ending_ = false;
    bool closed_ = false;
};

// Asks the clock that holds the lock but may not listen yet, until a
// deadline; the exit status of `kuvelo --show`.
int WaitToShowStartingClock();

}  // namespace kuvelo
