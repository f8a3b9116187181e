#pragma once

#include <QObject>

namespace kuvelo {

// Reports when the machine wakes from suspend, from logind's PrepareForSleep
// on the system bus. Timers stand still while the machine sleeps, so the
// clock needs a tick at once on waking. Without logind it reports nothing.
class SleepWatcher : public QObject {
    Q_OBJECT
public:
    explicit SleepWatcher(QObject* parent = nullptr);

signals:
    void woke();

private slots:
    void prepareForSleep(bool sleeping);
};

}  // namespace kuvelo
