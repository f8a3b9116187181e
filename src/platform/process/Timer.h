#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace kuvelo {

// A periodic timer whose interval is an unsigned 16-bit count of
// milliseconds. Setting the present interval changes nothing; a different
// one restarts the countdown from now. That rule is what lets a burst of
// redraw requests give one tick. It is made stopped: its owner enables it
// once it knows the ticks may run, and the interval set meanwhile counts from
// then.
//
// The countdown is a timer of the kernel's (timerfd), which wakes the event
// loop within the process's timer slack, some microseconds: a QTimer's wait
// ends in the event loop's poll, which the kernel lets run late by a
// thousandth of the wait, 60 ms for a minute's. A QTimer stands in where no
// timerfd can be made.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(uint16_t interval, QObject* parent = nullptr);
    ~Timer() override;

    uint16_t interval() const { return interval_; }
    void setInterval(uint16_t interval);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

signals:
    void timeout();

private:
    // Starts the countdown from now while enabled; stops it otherwise.
    void arm();
    void expired();

    UniqueFd fd_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer fallback_;
    uint16_t interval_;
    bool enabled_ = false;
};

}  // namespace kuvelo
