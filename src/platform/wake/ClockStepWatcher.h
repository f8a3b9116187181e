#pragma once

#include <QObject>

#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace kuvelo {

// Reports when the wall clock is set: a step by NTP or by hand, and the
// kernel's own correction at a resume (so it covers suspend where logind is
// absent). The minute's timer runs on the monotonic clock and would
// otherwise show the old time until it next fires. Reports nothing where the
// system cannot tell.
class ClockStepWatcher : public QObject {
    Q_OBJECT
public:
    explicit ClockStepWatcher(QObject* parent = nullptr);
    ~ClockStepWatcher() override;

signals:
    void stepped();

private:
    void arm();
    void readable();

    UniqueFd fd_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kuvelo
