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

// A timer that never expires: the kernel cancels it, and wakes us, whenever
// the wall clock is set. The year 2100 is never enough, and near enough that
// a faked clock running faster (libfaketime's "x60") carries it over as a
// time to come; the end of time overflowed there into the past, so the timer
// went off at once and steps went unseen.
void ClockStepWatcher::arm()
{
    constexpr std::int64_t kYear2100 = 4102444800;
    itimerspec never{};
    never.it_value.tv_sec = sizeof(time_t) >= 8 ? time_t(kYear2100) : time_t{INT32_MAX};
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
