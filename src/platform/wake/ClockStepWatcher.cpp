#include "platform/wake/ClockStepWatcher.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace kuvelo {

ClockStepWatcher::ClockStepWatcher(QObject* parent) : QObject(parent)
{
    fd_.reset(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!fd_.valid())
        return;
    notifier_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ClockStepWatcher::readable);
    arm();
}

ClockStepWatcher::~ClockStepWatcher()
{
    // The notifier goes before the descriptor it watches.
    delete notifier_;
}

// A timer at the end of time that never expires: the kernel cancels it, and
// wakes us, whenever the wall clock is set.
void ClockStepWatcher::arm()
{
    itimerspec never{};
    never.it_value.tv_sec = sizeof(time_t) >= 8 ? time_t{INT64_MAX / 2} : time_t{INT32_MAX};
    if (timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) != 0) {
        notifier_->setEnabled(false);
    }
}

void ClockStepWatcher::readable()
{
    uint64_t expirations = 0;
    const ssize_t got = ::read(fd_.get(), &expirations, sizeof expirations);
    if (got < 0 && errno == ECANCELED) {
        arm();
        emit stepped();
    }
}

}  // namespace kuvelo
