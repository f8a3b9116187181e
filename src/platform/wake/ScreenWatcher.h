#pragma once

#include <QObject>

class QScreen;

namespace kuvelo {

// Reports when the monitors change: one plugged in or removed, or one that
// grows, shrinks or moves (a new resolution, a new arrangement), or whose work
// area changes (a panel added, moved or resized). Qt follows
// the display server's own notices (RandR on X11, the outputs on Wayland) and
// names the screens the clock is drawn for; a burst of changes is a burst of
// reports, for a receiver that redraws once.
class ScreenWatcher : public QObject {
    Q_OBJECT
public:
    explicit ScreenWatcher(QObject* parent = nullptr);

signals:
    void changed();

private:
    void follow(QScreen* screen);
};

}  // namespace kuvelo
