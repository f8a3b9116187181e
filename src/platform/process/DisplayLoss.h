#pragma once

#include <QtGlobal>
#include <functional>
#include <string>

namespace kuvelo {

// Qt's X11 plugin ends the program with exit() when the connection to the X
// server breaks, and Xlib's handler does the same where Xlib notices first;
// no close step runs. While a DisplayLoss lives, whichever notices first
// runs `save` (which must need no display) at that moment, while everything
// is still alive, prints one line instead of Qt's and ends the program with
// status 1; one that notices later waits for it. `save` returns what the
// line says was done, or raises.
class DisplayLoss {
public:
    explicit DisplayLoss(std::function<std::string()> save);
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;
    ~DisplayLoss();

private:
    [[noreturn]] void lost();
    static void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static int brokenXlibConnection(void* display);

    std::function<std::string()> save_;
    QtMessageHandler previousHandler_ = nullptr;
    int (*previousXlibHandler_)(void*) = nullptr;
};

}  // namespace kuvelo
