#include "platform/process/DisplayLoss.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>

namespace kuvelo {

namespace {

// Neither Qt's message handler nor Xlib's I/O handler takes a context: the
// live DisplayLoss is found here, set and cleared by its own lifetime.
std::atomic<DisplayLoss*> live = nullptr;
// Held by the first to notice until the process ends.
std::mutex saving;

// Qt's own words for it, said just before its exit().
constexpr const char* kBrokenConnection = "The X11 connection broke";

using XlibHandler = int (*)(void*);
using SetXlibHandler = XlibHandler (*)(XlibHandler);

// Looked up at run time, so Kuvelo needs no Xlib of its own (none on
// Wayland); null where Qt's X11 plugin has not loaded it.
SetXlibHandler XlibHandlerSetter()
{
    return reinterpret_cast<SetXlibHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
}

}  // namespace

DisplayLoss::DisplayLoss(std::function<std::string()> save) : save_(std::move(save))
{
    live = this;
    previousHandler_ = qInstallMessageHandler(filterMessages);
    if (SetXlibHandler set = XlibHandlerSetter())
        previousXlibHandler_ = set(brokenXlibConnection);
}

DisplayLoss::~DisplayLoss()
{
    if (SetXlibHandler set = XlibHandlerSetter())
        set(previousXlibHandler_);
    qInstallMessageHandler(previousHandler_);
    live = nullptr;
}

void DisplayLoss::filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    DisplayLoss* self = live;
    if (self && message.startsWith(QLatin1String(kBrokenConnection)))
        self->lost();
    QtMessageHandler previous = self ? self->previousHandler_ : nullptr;
    if (previous)
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int DisplayLoss::brokenXlibConnection(void*)
{
    if (DisplayLoss* self = live)
        self->lost();
    return 0;  // Xlib ends the program itself
}

void DisplayLoss::lost()
{
    // The second to notice waits here for the first, which never lets go.
    saving.lock();
    const char* why = "the connection to the X server was lost";
    try {
        const std::string done = save_();
        std::fprintf(stderr, "Kuvelo: %s; %s\n", why, done.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Kuvelo: %s; %s\n", why, error.what());
    }
    std::fflush(stderr);
    // Nothing is left to do without the display, and the teardown that
    // exit() starts races the threads still running (the X event reader,
    // D-Bus): the end is here, with the status Qt's exit gives.
    _exit(1);
}

}  // namespace kuvelo
