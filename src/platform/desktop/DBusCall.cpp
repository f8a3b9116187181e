#include "platform/desktop/DBusCall.h"

#include <QDBusArgument>

namespace kuvelo {

namespace {

constexpr int kCallTimeout = 5000;  // ms

}  // namespace

QDBusMessage CallMethod(const QDBusConnection& bus, const DBusObject& object, const QString& method,
                        const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(object.service, object.path, object.interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallTimeout);
}

bool Failed(const QDBusMessage& reply)
{
    return reply.type() != QDBusMessage::ReplyMessage;
}

QVariantMap FirstArgumentMap(const QDBusMessage& reply)
{
    if (reply.arguments().isEmpty())
        return {};
    // Qt hands a map it has no type registered for over as the raw argument.
    const QVariant first = reply.arguments().constFirst();
    if (first.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(first.value<QDBusArgument>());
    return first.toMap();
}

}  // namespace kuvelo
