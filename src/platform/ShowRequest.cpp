#include "platform/ShowRequest.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/socket.h>
#include <unistd.h>

namespace kuvelo {

namespace {

constexpr char kAsk[] = "show\n";
constexpr char kDone[] = "shown\n";

// The other end of a connected local socket runs as this user. Anyone who
// can reach the socket file could otherwise raise or probe the clock.
bool PeerIsThisUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

}  // namespace

QString ShowSocketFile()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/kuvelo.show");
}

ShowListener::ShowListener(const QString& socketFile, QObject* parent) : QObject(parent)
{
    // Made private before it gets its name, so it is never open to others even for a moment.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket standing there is a crashed run's.
    QLocalServer::removeServer(socketFile);
    server_.listen(socketFile);
    connect(&server_, &QLocalServer::newConnection, this, &ShowListener::take);
}

ShowListener::~ShowListener()
{
    server_.close();
}

void ShowListener::take()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // A line is a few bytes; more without one is no request of ours.
                if (socket->bytesAvailable() > 64)
                    socket->abort();
                return;
            }
            if (socket->readLine() == kAsk) {
                emit showRequested();
                socket->write(kDone);
            }
            socket->disconnectFromServer();
        });
    }
}

ShowAnswer AskRunningClockToShow(const QString& socketFile, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketFile);
    if (!socket.waitForConnected(timeoutMs)) {
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
                   ? ShowAnswer::NoneRunning
                   : ShowAnswer::NoAnswer;
    }
    if (!PeerIsThisUser(socket.socketDescriptor()))
        return ShowAnswer::NoAnswer;
    socket.write(kAsk);
    if (!socket.waitForBytesWritten(timeoutMs))
        return ShowAnswer::NoAnswer;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return ShowAnswer::NoAnswer;
    }
    return socket.readLine() == kDone ? ShowAnswer::Shown : ShowAnswer::NoAnswer;
}

}  // namespace kuvelo
