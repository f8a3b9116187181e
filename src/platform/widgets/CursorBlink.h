#pragma once

#include <QObject>
#include <QTimer>

namespace kuvelo {

// Keeps the text cursor steady until the user does something and once the
// user has left the program alone for a while; it blinks in between. A blinking
// cursor wakes the program twice a second; a clock left on the screen all
// day should sleep between its minutes.
class CursorBlink : public QObject {
    Q_OBJECT
public:
    explicit CursorBlink(int idleMilliseconds = kIdleMilliseconds, QObject* parent = nullptr);
    ~CursorBlink() override;

    static constexpr int kIdleMilliseconds = 10000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stop();

    QTimer idle_;
    int flashTime_;
    bool stopped_ = false;
};

}  // namespace kuvelo
