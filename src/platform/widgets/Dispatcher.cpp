#include "platform/widgets/Dispatcher.h"

#include "platform/Error.h"

namespace kuvelo {

bool Dispatcher::run(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        show(e.what());
    } catch (...) {
        show("Unknown error");
    }
    return false;
}

void Dispatcher::show(const std::string& message)
{
    if (!open_.insert(message).second)
        return;
    // The box runs the event loop; a handler that fails the same way
    // meanwhile finds the message open and shows nothing.
    dialogs_.errorBox(owner_, message);
    open_.erase(message);
}

}  // namespace kuvelo
