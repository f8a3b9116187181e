/*
 * Switches the application-wide cursor flash time between the value read at construction and 0. A
 * filter on the application sees key presses, mouse presses, wheel turns and input method events;
 * each restores the saved time if the cursor was stopped and restarts the timer, whose end calls
 * stop().
 */
#include "platform/widgets/CursorBlink.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>

namespace kuvelo {

CursorBlink::CursorBlink(int idleMilliseconds, QObject* parent)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime())
{
    idle_.setSingleShot(true);
    idle_.setInterval(idleMilliseconds);
    connect(&idle_, &QTimer::timeout, this, &CursorBlink::stop);
    qApp->installEventFilter(this);
    // Steady until the user first does something: a clock started with the
    // session is left alone from its first second.
    stop();
}

CursorBlink::~CursorBlink()
{
    qApp->removeEventFilter(this);
    if (stopped_)
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

bool CursorBlink::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        if (stopped_) {
            stopped_ = false;
            QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
        }
        // start() on a running timer begins the interval anew, so the idle time counts from the
        // last input.
        idle_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CursorBlink::stop()
{
    stopped_ = true;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

}  // namespace kuvelo
