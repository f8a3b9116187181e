#include "platform/process/Timer.h"

namespace kuvelo {

Timer::Timer(uint16_t interval, QObject* parent) : QObject(parent), interval_(interval)
{
    // Precise, so the minute tick lands just after the full minute rather
    // than anywhere in a coarse timer's five per cent slack.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
}

void Timer::setInterval(uint16_t interval)
{
    if (interval == interval_)
        return;
    interval_ = interval;
    if (enabled_)
        timer_.start(interval_);
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled_)
        timer_.start(interval_);
    else
        timer_.stop();
}

}  // namespace kuvelo
