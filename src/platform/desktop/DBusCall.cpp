/*
 * Sends one blocking D-Bus call within the time the running job has left and helps read what comes
 * back. CallMethod gets its timeout from DesktopJob and reports a silent or absent service to it.
 * Failed then tells an error from a reply, and FirstArgumentMap unpacks the reply's data.
 */
#include "platform/desktop/DBusCall.h"

#include <QDBusArgument>
#include <QDBusError>

#include "platform/desktop/DesktopJob.h"

namespace kuvelo {

namespace {

constexpr int kCallTimeout = 5000;  // ms

}  // namespace

QDBusMessage CallMethod(const QDBusConnection& bus, const DBusObject& object, const QString& method,
                        const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(object.service, object.path, object.interface, method);
    message.setArguments(arguments);
    const int timeout = DesktopJob::callTimeout(kCallTimeout);
    // With no time left nothing is sent, and the made-up Timeout error lets callers handle this
    // like a real timeout.
    if (timeout <= 0) {
        DesktopJob::serviceDidNotAnswer(object.service);
        return message.createErrorReply(QDBusError::Timeout, QStringLiteral("the job's time is over"));
    }
    // Blocks the thread it runs on: the desktop's own, never the window's.
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeout);
    // Only errors that mean nobody answered reach the job; a service that rejects the method or
    // its arguments has answered.
    switch (reply.type() == QDBusMessage::ErrorMessage ? QDBusError(reply).type() : QDBusError::NoError) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        DesktopJob::serviceDidNotAnswer(object.service);
        break;
    default:
        break;
    }
    return reply;
}

bool Failed(const QDBusMessage& reply)
{
    // An invalid message, neither reply nor error, counts as failed too.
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
