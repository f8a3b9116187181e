// Kuvelo: an analogue clock drawn onto a picture, in its own window or on the desktop.
#include <QApplication>
#include <memory>

#include "app/Start.h"

using namespace kuvelo;

int main(int argc, char* argv[])
{
    const StartRequest request = AnswerWithoutWindow(argc, argv);
    if (request.answered)
        return *request.answered;
    const std::unique_ptr<QApplication> app = StartQt(argc, argv);
    if (!app)
        return 1;
    // Everything of the clock has ended by the time Qt's teardown begins.
    return EndBeforeQtTeardown(RunClock(*app, request.show));
}
