#include "platform/process/Timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace kuvelo {

Timer::Timer(uint16_t interval, QObject* parent) : QObject(parent), interval_(interval)
{
    fd_.reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (fd_.valid()) {
        notifier_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &Timer::expired);
    }
    // Precise, so that even without a timerfd the minute tick lands just
    // after the full minute rather than anywhere in a coarse timer's five
    // per cent slack.
    fallback_.setTimerType(Qt::PreciseTimer);
    connect(&fallback_, &QTimer::timeout, this, &Timer::timeout);
}

Timer::~Timer()
{
    // The notifier goes before the descriptor it watches.
    delete notifier_;
}

void Timer::setInterval(uint16_t interval)
{
    if (interval == interval_)
        return;
    interval_ = interval;
    if (enabled_)
        arm();
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    arm();
}

void Timer::arm()
{
    if (!fd_.valid()) {
        if (enabled_)
            fallback_.start(interval_);
        else
            fallback_.stop();
        return;
    }
    // Periodic from now, as a QTimer: each expiry counts from the one before,
    // so a late tick does not put off the ones after it. A timerfd set to 0
    // is stopped, so an interval of 0 runs as 1 ms.
    const long ns = long(interval_ == 0 ? 1 : interval_) * 1000000L;
    itimerspec every{};
    if (enabled_)
        every.it_value = every.it_interval = {ns / 1000000000L, ns % 1000000000L};
    // Setting it also forgets the expiries of the countdown before.
    timerfd_settime(fd_.get(), 0, &every, nullptr);
}

void Timer::expired()
{
    // Expiries the loop had no time for are one timeout, as a QTimer's are.
    std::uint64_t expirations = 0;
    if (::read(fd_.get(), &expirations, sizeof expirations) == sizeof expirations && enabled_)
        emit timeout();
}

}  // namespace kuvelo
