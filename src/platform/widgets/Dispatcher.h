#pragma once

#include <QWidget>
#include <functional>
#include <set>
#include <string>

#include "platform/Dialogs.h"

namespace kuvelo {

// Every handler runs through here: an Error (or any std::exception) raised
// inside it ends the handler, is shown in the error box and the program goes
// on. No exception ever crosses the Qt event loop. While a box with a given
// message is open the same message is not shown again, so a tick that fails
// every minute does not pile up boxes.
class Dispatcher {
public:
    Dispatcher(Dialogs& dialogs, QWidget* owner) : dialogs_(dialogs), owner_(owner) {}

    // Runs the handler; false when it raised (and its box has been shown),
    // so a caller can put a fallback in place of what failed.
    bool run(const std::function<void()>& handler);

    // A slot for connect() that runs member handler f of object through run().
    template <typename T>
    auto slot(T* object, void (T::*handler)())
    {
        return [this, object, handler] { run([&] { (object->*handler)(); }); };
    }

private:
    void show(const std::string& message);

    Dialogs& dialogs_;
    QWidget* owner_;
    std::set<std::string> open_;
};

}  // namespace kuvelo
