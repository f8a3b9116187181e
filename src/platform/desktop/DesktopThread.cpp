#include "platform/desktop/DesktopThread.h"

#include <QMutexLocker>
#include <cstdio>
#include <utility>

#include "platform/desktop/CrashSafeDesktop.h"
#include "platform/desktop/DesktopJob.h"

namespace kuvelo {

namespace {

constexpr unsigned long kFinishPollMs = 5;

const std::string kServiceProblem = "service";
const std::string kRecordProblem = "record";
const std::string kRecoveryProblem = "recovery";
const std::string kRefusedProblem = "refused";

std::string ServiceMessage(const std::string& service)
{
    return "デスクトップ（" + service + "）が応答しないため、時計の表示や壁紙の復元ができませんでした";
}

std::string RefusedMessage(const std::string& detail)
{
    return "デスクトップが時計の壁紙を受け付けませんでした（" + detail + "）";
}

// Changes since the last picture shown: the dropped picture's and the new one's.
QRegion MergedChanges(const ClockPicture& dropped, const ClockPicture& next)
{
    if (dropped.changed.isEmpty() || next.changed.isEmpty())
        return {};  // the whole picture
    return dropped.changed.united(next.changed);
}

}  // namespace

DesktopThread::DesktopThread(Make make, std::string programDir) : worker_(new QObject)
{
    thread_.setObjectName(QStringLiteral("desktop"));
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    post({kStartMs, [this, make = std::move(make), programDir = std::move(programDir)] {
              desktop_ = std::make_unique<CrashSafeDesktop>(make(), programDir);
              startup_ = desktop_->recover();
              report(kRecoveryProblem, desktop_->recoveryProblem());
              desktop_->watchUsersWallpaper([this] {
                  QMetaObject::invokeMethod(this, [this] { usersWallpaperMayHaveChanged(); }, Qt::QueuedConnection);
              });
          }});
}

DesktopThread::~DesktopThread()
{
    if (!ended_)
        end(QDeadlineTimer::Forever);
}

bool DesktopThread::end(QDeadlineTimer deadline)
{
    // The backend ends on the thread it was made on.
    if (!endPosted_) {
        endPosted_ = true;
        post({kGiveBackMs, [this] { desktop_.reset(); }});
    }
    if (!finish(deadline))
        return false;
    thread_.quit();
    thread_.wait();
    ended_ = true;
    return true;
}

void DesktopThread::show(ClockPicture clock)
{
    {
        QMutexLocker lock(&mutex_);
        if (!jobs_.empty() && jobs_.back().clock) {
            Job& waiting = jobs_.back();
            clock.changed = MergedChanges(*waiting.clock, clock);
            waiting.clock = std::move(clock);
            waiting.screens = ApplicationScreensNow();
            return;
        }
    }
    post({kShowMs, {}, std::move(clock)});
}

void DesktopThread::giveBack()
{
    post({kGiveBackMs, [this] { desktop_->restore(startup_); }});
}

void DesktopThread::giveBackLeftClock()
{
    post({kGiveBackMs, [this] { desktop_->giveBackLeftClock(); }});
}

DesktopClock::UsersWallpaper DesktopThread::usersWallpaper()
{
    if (!std::exchange(usersAsked_, true)) {
        post({kShowMs, [this] {
                  std::optional<UserWallpaper> read = desktop_->usersWallpaper(startup_);
                  QMetaObject::invokeMethod(
                      this,
                      [this, read = std::move(read)] {
                          usersAsked_ = false;
                          const bool changed = !users_.known || read != users_.wallpaper;
                          users_ = {true, read};
                          // Read before the change that came meanwhile, perhaps.
                          if (std::exchange(askAgain_, false))
                              usersWallpaper();
                          if (changed)
                              tellUsersWallpaperChanged();
                      },
                      Qt::QueuedConnection);
              }});
    }
    return users_;
}

void DesktopThread::usersWallpaperMayHaveChanged()
{
    if (usersAsked_)
        askAgain_ = true;
    else if (users_.known)  // the window has asked for it: it draws over it
        usersWallpaper();
}

bool DesktopThread::finish(QDeadlineTimer deadline)
{
    // Looked at every few ms rather than waited for on a condition with a
    // deadline: a timed wait on a condition is what a faked wall clock (the
    // tests' libfaketime) turns into no wait at all.
    for (;;) {
        {
            QMutexLocker lock(&mutex_);
            if (running_ == 0)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kFinishPollMs);
    }
}

void DesktopThread::post(Job job)
{
    job.screens = ApplicationScreensNow();
    QMutexLocker lock(&mutex_);
    jobs_.push_back(std::move(job));
    ++running_;
    QMetaObject::invokeMethod(worker_, [this] { runNext(); }, Qt::QueuedConnection);
}

void DesktopThread::runNext()
{
    Job job;
    {
        QMutexLocker lock(&mutex_);
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    std::string unanswered;
    std::string refusal;
    {
        DesktopJob scope(QDeadlineTimer(job.deadlineMs), std::move(job.screens));
        if (job.clock) {
            desktop_->install(*job.clock);
            report(kRecordProblem, desktop_->recordProblem());
        } else {
            job.run();
        }
        unanswered = scope.problem();
        refusal = scope.refusal();
    }
    report(kServiceProblem, unanswered.empty() ? std::string() : ServiceMessage(unanswered));
    // Only a clock shown tells that the desktop takes it again.
    if (!refusal.empty() || job.clock)
        report(kRefusedProblem, refusal.empty() ? std::string() : RefusedMessage(refusal));
    // The pixels are let go before the window draws the next minute into
    // its own copy, which then needs no copy of its own.
    job = {};
    QMutexLocker lock(&mutex_);
    --running_;
}

void DesktopThread::report(const std::string& kind, const std::string& problem)
{
    if (problem.empty()) {
        said_.erase(kind);
        return;
    }
    if (!said_.insert(kind).second)
        return;
    std::fprintf(stderr, "kuvelo: %s\n", problem.c_str());
    QMetaObject::invokeMethod(
        this, [this, problem] { tellProblem(problem); }, Qt::QueuedConnection);
}

}  // namespace kuvelo
