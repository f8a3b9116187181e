#include "platform/ShowRequest.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kuvelo {

namespace {

constexpr char kAsk[] = "show\n";
constexpr char kDone[] = "shown\n";
// A line is a few bytes; more without one is no request of ours.
constexpr int kLongestLine = 64;

// The other end of a connected local socket runs as this user. Anyone who
// can reach the socket file could otherwise raise or probe the clock.
bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

// The address of a socket file; false where the name does not fit.
bool AddressOf(const QByteArray& file, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (file.isEmpty() || static_cast<size_t>(file.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, file.constData(), static_cast<size_t>(file.size()));
    return true;
}

// Binds a listening socket to file, private to this user from the moment it
// has the name: it is made in a folder only this user can enter, then moved
// onto the name.
UniqueFd ListenPrivately(const QByteArray& file)
{
    sockaddr_un address{};
    QByteArray folder = file + ".XXXXXX";
    if (!AddressOf(folder + "/s", address) || ::mkdtemp(folder.data()) == nullptr)
        return {};
    const QByteArray inside = folder + "/s";
    AddressOf(inside, address);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const bool bound = fd.valid() && ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::chmod(inside.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd.get(), 8) == 0 &&
                       ::rename(inside.constData(), file.constData()) == 0;
    ::unlink(inside.constData());  // gone already where the move succeeded
    ::rmdir(folder.constData());
    return bound ? std::move(fd) : UniqueFd();
}

// Milliseconds left until deadline, never below zero.
int LeftOf(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for fd to be ready for events; false on a timeout or an error.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    pollfd waiting{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&waiting, 1, LeftOf(deadline));
        if (ready > 0)
            return (waiting.revents & events) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace

namespace {

// Something other than a socket at the name (a folder, a file): no clock can
// listen there, and nothing of the user's there is Kuvelo's to remove.
bool IsSomethingElse(const char* path)
{
    struct stat st;
    return ::lstat(path, &st) == 0 && !S_ISSOCK(st.st_mode);
}

}  // namespace

std::string NotASocketMessage(const QString& socketFile)
{
    return QFile::encodeName(socketFile).toStdString() +
           " はソケットではないため kuvelo --show が届きません：取り除いてから Kuvelo を起動し直してください";
}

QString ShowSocketFile()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/kuvelo.show");
}

ShowListener::ShowListener(const QString& socketFile, QObject* parent)
    : QObject(parent), file_(QFile::encodeName(socketFile))
{
    // The lock is ours, so a socket standing there is a crashed run's.
    if (IsSomethingElse(file_.constData())) {
        problem_ = NotASocketMessage(socketFile);
        return;
    }
    ::unlink(file_.constData());
    listening_ = ListenPrivately(file_);
    if (!listening_.valid())
        return;
    incoming_ = std::make_unique<QSocketNotifier>(listening_.get(), QSocketNotifier::Read);
    connect(incoming_.get(), &QSocketNotifier::activated, this, &ShowListener::take);
}

ShowListener::~ShowListener()
{
    // The notifiers go before the descriptors they watch.
    callers_.clear();
    incoming_.reset();
    if (listening_.valid())
        ::unlink(file_.constData());
}

void ShowListener::take()
{
    for (;;) {
        UniqueFd fd(::accept4(listening_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid())
            return;  // none waiting (EAGAIN), or one that hung up before it was taken
        if (!PeerIsThisUser(fd.get()))
            continue;
        const int id = fd.get();
        Caller& caller = callers_[id];
        caller.fd = std::move(fd);
        caller.readable = std::make_unique<QSocketNotifier>(id, QSocketNotifier::Read);
        connect(caller.readable.get(), &QSocketNotifier::activated, this, [this, id] { read(id); });
    }
}

void ShowListener::read(int fd)
{
    const auto found = callers_.find(fd);
    if (found == callers_.end())
        return;
    Caller& caller = found->second;
    char buffer[kLongestLine];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got > 0)
        caller.said.append(buffer, static_cast<qsizetype>(got));
    const qsizetype end = caller.said.indexOf('\n');
    if (got > 0 && end < 0 && caller.said.size() <= kLongestLine)
        return;  // the rest of the line is still on its way
    if (end >= 0 && caller.said.left(end + 1) == kAsk) {
        emit showRequested();
        // A few bytes always fit the socket's buffer; a caller gone meanwhile is no fault.
        ::send(fd, kDone, sizeof kDone - 1, MSG_NOSIGNAL);
    }
    // This runs in the notifier's own signal: it goes once that is over.
    caller.readable->setEnabled(false);
    caller.readable.release()->deleteLater();
    callers_.erase(found);
}

ShowAnswer AskRunningClockToShow(const QString& socketFile, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address{};
    if (!AddressOf(QFile::encodeName(socketFile), address))
        return ShowAnswer::NoneRunning;
    // Not blocking: a clock that takes no calls must not hold the caller.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return ShowAnswer::NoAnswer;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (IsSomethingElse(address.sun_path))
            return ShowAnswer::NotASocket;
        return errno == ENOENT || errno == ECONNREFUSED ? ShowAnswer::NoneRunning : ShowAnswer::NoAnswer;
    }
    if (!PeerIsThisUser(fd.get()))
        return ShowAnswer::NoAnswer;
    if (!WaitFor(fd.get(), POLLOUT, deadline) ||
        ::send(fd.get(), kAsk, sizeof kAsk - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kAsk - 1))
        return ShowAnswer::NoAnswer;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kLongestLine) {
        char buffer[kLongestLine];
        if (!WaitFor(fd.get(), POLLIN, deadline))
            return ShowAnswer::NoAnswer;
        const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return ShowAnswer::NoAnswer;
        answer.append(buffer, static_cast<qsizetype>(got));
    }
    return answer == kDone ? ShowAnswer::Shown : ShowAnswer::NoAnswer;
}

}  // namespace kuvelo
