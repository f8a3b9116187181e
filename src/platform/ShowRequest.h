#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kuvelo {

// How `kuvelo --show` reaches the clock that runs: a local socket in the
// user's runtime directory that only the user can open, and whose peer is
// checked to be the same user.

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

    bool isListening() const { return server_.isListening(); }

signals:
    // A process of this user asked for the window.
    void showRequested();

private:
    void take();
    QLocalServer server_;
};

enum class ShowAnswer {
    Shown,        // the running clock brought its window forward
    NoneRunning,  // no clock listens
    NoAnswer,     // something listens but did not answer as the clock does
};

// Asks the clock that runs to bring its window forward. Needs no display and
// no application object.
ShowAnswer AskRunningClockToShow(const QString& socketFile = ShowSocketFile(), int timeoutMs = 5000);

}  // namespace kuvelo
