/*
 * Subscribes to a D-Bus signal on construction and filters its boolean in a slot, which emits
 * woke.
 */
#include "platform/wake/SleepWatcher.h"

#include <QDBusConnection>

namespace kuvelo {

SleepWatcher::SleepWatcher(QObject* parent) : QObject(parent)
{
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                         QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                         QStringLiteral("PrepareForSleep"), this,
                                         SLOT(prepareForSleep(bool)));
}

void SleepWatcher::prepareForSleep(bool sleeping)
{
    // logind sends true before the sleep and false after it, so only false means waking.
    if (!sleeping)
        emit woke();
}

}  // namespace kuvelo
