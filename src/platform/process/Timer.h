#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

namespace kuvelo {

// A periodic timer whose interval is an unsigned 16-bit count of
// milliseconds. Setting the present interval changes nothing; a different
// one restarts the countdown from now. That rule is what lets a burst of
// redraw requests give one tick. It is made stopped: its owner enables it
// once it knows the ticks may run, and the interval set meanwhile counts from
// then.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(uint16_t interval, QObject* parent = nullptr);

    uint16_t interval() const { return interval_; }
    void setInterval(uint16_t interval);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

signals:
    void timeout();

private:
    QTimer timer_;
    uint16_t interval_;
    bool enabled_ = false;
};

}  // namespace kuvelo
