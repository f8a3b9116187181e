#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/Desktop.h"
#include "platform/desktop/DesktopJob.h"

namespace kuvelo {

class CrashSafeDesktop;

// The desktop on a thread of its own, so that a desktop service that hangs
// never stops the window: the backend is made, called and ended there, one
// job after another, each job within its deadline (every call to a service
// is cut to what is left of it). A clock that could not be shown yet when
// the next one comes is dropped for it, so nothing piles up behind a hang.
//
// The first job is the start's recovery of the crash record: make one only
// in the instance that holds the lock.
class DesktopThread final : public QObject, public DesktopClock {
    Q_OBJECT
public:
    using Make = std::function<std::unique_ptr<Desktop>()>;

    // The backend is made on the thread by make, its record kept in programDir.
    DesktopThread(Make make, std::string programDir);
    // Waits for the jobs given and the backend's end: call end() first,
    // which is bounded.
    ~DesktopThread() override;

    void show(ClockPicture clock) override;
    void giveBack() override;
    UsersWallpaper usersWallpaper() override;

    // Gives back a clock that a run which died left on the desktop; for a
    // start that does not put its own clock up at once.
    void giveBackLeftClock();

    // Waits until every job given so far is done, at most until deadline;
    // false when one still runs (a service that does not answer and a call
    // that cannot be cut, such as GSettings' sync).
    bool finish(QDeadlineTimer deadline);

    // Does the jobs given, ends the backend and the thread, at most until
    // deadline; false when the thread still runs, which the process then
    // ends without.
    bool end(QDeadlineTimer deadline);

    // How long each kind of job may take.
    static constexpr int kStartMs = 10000;
    static constexpr int kShowMs = 4500;
    static constexpr int kGiveBackMs = 4500;

private:
    struct Job {
        int deadlineMs = 0;
        std::function<void()> run;
        std::optional<ClockPicture> clock = {};  // a show, which a newer show replaces
        std::vector<ApplicationScreen> screens = {};  // as the window's thread saw them
    };

    void post(Job job);
    void runNext();  // on the thread
    void report(const std::string& kind, const std::string& problem);  // on the thread
    // The backend saw the user's wallpaper change: read it again, and the
    // window hears of it if it differs.
    void usersWallpaperMayHaveChanged();

    QThread thread_;
    QObject* worker_;  // lives on the thread
    std::unique_ptr<CrashSafeDesktop> desktop_;  // made, used and ended on the thread
    std::string startup_;                        // the thread's own

    QMutex mutex_;
    std::deque<Job> jobs_;
    int running_ = 0;  // jobs given and not done

    bool endPosted_ = false;
    bool ended_ = false;
    std::set<std::string> said_;  // the thread's own: kinds of problem said and not gone since

    // The window's thread's own.
    UsersWallpaper users_;
    bool usersAsked_ = false;
    bool askAgain_ = false;  // a change came while a read was on its way
};

}  // namespace kuvelo
