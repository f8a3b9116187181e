#pragma once

#include <QDeadlineTimer>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

namespace kuvelo {

// A screen of the application as the window's thread saw it.
struct ApplicationScreen {
    QString name;
    QRect pixels;  // in device pixels
};

// The screens of the application now; only on the window's thread, and
// none where there is no graphical application.
std::vector<ApplicationScreen> ApplicationScreensNow();

// One piece of work for the desktop, done off the window's thread: while it
// runs on a thread, every call to the desktop's services there waits at most
// until its deadline, and the screens are those the window's thread saw when
// it asked. Without a job (a backend used directly, as its tests do) a call
// has its own limit and the screens are the application's.
class DesktopJob {
public:
    DesktopJob(QDeadlineTimer deadline, std::vector<ApplicationScreen> screens);
    ~DesktopJob();
    DesktopJob(const DesktopJob&) = delete;
    DesktopJob& operator=(const DesktopJob&) = delete;

    // How long a call may wait, in ms: its own limit, cut to what is left
    // of the job's time; 0 once that is over.
    static int callTimeout(int ownLimitMs);
    static std::vector<ApplicationScreen> screens();

    // A service that did not answer in time or is not there: said once for
    // the job, whatever the backend makes of it.
    static void serviceDidNotAnswer(const QString& service);
    // The desktop answered, and did not show what it was given (its words,
    // as it gave them): said once for the job, unless it did not answer.
    static void refused(const QString& detail);

    // What went wrong in the job: the service that did not answer, or what
    // the desktop refused; empty for nothing.
    std::string problem() const { return problem_; }
    std::string refusal() const { return refusal_; }
    // Whether a service did not answer in the job that runs on this thread.
    static bool serviceUnanswered();

private:
    QDeadlineTimer deadline_;
    std::vector<ApplicationScreen> screens_;
    std::string problem_;
    std::string refusal_;
    DesktopJob* outer_;
};

}  // namespace kuvelo
