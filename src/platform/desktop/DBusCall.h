#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace kuvelo {

// One interface of one object of a desktop's D-Bus service.
struct DBusObject {
    QString service;
    QString path;
    QString interface;
};

// Calls method with the arguments and blocks for the reply, at most five
// seconds and never past the running DesktopJob's deadline; a service that
// does not answer is told to the job. For the desktop's own thread only.
QDBusMessage CallMethod(const QDBusConnection& bus, const DBusObject& object, const QString& method,
                        const QVariantList& arguments);

// Whether the reply is an error (also the one for no reply in time).
bool Failed(const QDBusMessage& reply);

// The reply's first argument as the map of an a{sv}; empty where there is none.
QVariantMap FirstArgumentMap(const QDBusMessage& reply);

}  // namespace kuvelo
