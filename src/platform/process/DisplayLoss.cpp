#include "platform/process/DisplayLoss.h"

#include <dlfcn.h>

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace kuvelo {

namespace {

std::function<std::string()>* armed = nullptr;
std::atomic<bool> connectionBroke = false;
QtMessageHandler previousHandler = nullptr;

// Qt's own words for it, said just before its exit().
constexpr const char* kBrokenConnection = "The X11 connection broke";

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (armed && message.startsWith(QLatin1String(kBrokenConnection))) {
        connectionBroke = true;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Xlib's own handler for a broken connection prints its report and exits;
// ours exits the same, and lastWords says it in one line.
[[noreturn]] int brokenXlibConnection(void*)
{
    connectionBroke = true;
    std::exit(1);
}

// Where Qt's X11 plugin has loaded Xlib, its handler is replaced; looked up
// at run time, so Kuvelo needs no Xlib of its own (none on Wayland).
void replaceXlibHandler()
{
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler")))
        set(brokenXlibConnection);
}

void lastWords()
{
    if (!armed)
        return;
    std::function<std::string()> save = std::move(*armed);
    armed = nullptr;
    const char* why = connectionBroke ? "the connection to the X server was lost" : "the program was ended";
    try {
        const std::string done = save();
        std::fprintf(stderr, "Kuvelo: %s; %s\n", why, done.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Kuvelo: %s; %s\n", why, error.what());
    }
}

}  // namespace

DisplayLoss::DisplayLoss(std::function<std::string()> save)
{
    static bool registered = false;
    if (!registered)
        std::atexit(lastWords);
    registered = true;
    delete armed;
    armed = new std::function<std::string()>(std::move(save));
    previousHandler = qInstallMessageHandler(filterMessages);
    replaceXlibHandler();
}

DisplayLoss::~DisplayLoss()
{
    qInstallMessageHandler(previousHandler);
    delete armed;
    armed = nullptr;
}

}  // namespace kuvelo
