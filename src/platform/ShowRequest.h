#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace kuvelo {

// How `kuvelo --show` reaches the clock that runs: a local socket in the
// user's runtime directory that only the user can open, and whose peer is
// checked to be the same user. Plain sockets: the clock needs nothing more
// of a network library, which would stay in memory all day for this.

// "kuvelo.show" in the user's runtime directory (Qt makes a private one
// where XDG_RUNTIME_DIR is unset).
QString ShowSocketFile();

// Listens while the clock runs; one per running clock, made once it holds
// the single-instance lock, so a socket left by a crash is its to replace.
class ShowListener : public QObject {
    Q_OBJECT
public:
    explicit ShowListener(const QString& socketFile = ShowSocketFile(), QObject* parent = nullptr);
    ~ShowListener() override;

    bool isListening() const { return listening_.valid(); }
    // Why it does not listen, for the user; empty when it does, or when it
    // failed for a reason that passes (no runtime folder yet).
    const std::string& problem() const { return problem_; }

signals:
    // A process of this user asked for the window.
    void showRequested();

private:
    struct Caller {
        UniqueFd fd;
        std::unique_ptr<QSocketNotifier> readable;
        QByteArray said;
    };

    void take();
    void read(int fd);

    QByteArray file_;
    std::string problem_;
    UniqueFd listening_;
    std::unique_ptr<QSocketNotifier> incoming_;
    std::map<int, Caller> callers_;
};

enum class ShowAnswer {
    Shown,        // the running clock brought its window forward
    NoneRunning,  // no clock listens
    NoAnswer,     // something listens but did not answer as the clock does
    NotASocket,   // something else stands at the socket's name
};

// What to tell the user where something else stands at the socket's name.
std::string NotASocketMessage(const QString& socketFile);

// Asks the clock that runs to bring its window forward. Needs no display and
// no application object.
ShowAnswer AskRunningClockToShow(const QString& socketFile = ShowSocketFile(), int timeoutMs = 5000);

}  // namespace kuvelo
