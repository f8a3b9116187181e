#include "platform/wake/ScreenWatcher.h"

#include <QGuiApplication>
#include <QScreen>

namespace kuvelo {

ScreenWatcher::ScreenWatcher(QObject* parent) : QObject(parent)
{
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        follow(screen);
        emit changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &ScreenWatcher::changed);
}

void ScreenWatcher::follow(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenWatcher::changed);
    // A panel that comes, goes or grows moves the clock over the wallpaper.
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenWatcher::changed);
}

}  // namespace kuvelo
