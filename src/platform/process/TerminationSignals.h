#pragma once

#include <QObject>

class QSocketNotifier;

namespace kuvelo {

// Turns SIGTERM, SIGHUP and SIGINT (what a logout or a shutdown sends) into
// a Qt signal on the main thread. The handler only writes a byte to a pipe;
// everything else runs from the event loop.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kuvelo
