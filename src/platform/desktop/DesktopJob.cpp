/*
 * Gives code deep in a backend the deadline and screens of the job it runs in, without passing
 * them along. Constructing a DesktopJob makes it the thread's current one, which the static
 * methods read and write; its owner then asks it for the problem or refusal noted. Each thread has
 * its own current job.
 */
#include "platform/desktop/DesktopJob.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <algorithm>

namespace kuvelo {

namespace {

thread_local DesktopJob* current = nullptr;

}  // namespace

std::vector<ApplicationScreen> ApplicationScreensNow()
{
    std::vector<ApplicationScreen> screens;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->name(), QRect(screen->geometry().topLeft() * screen->devicePixelRatio(),
                                                 screen->geometry().size() * screen->devicePixelRatio())});
    return screens;
}

DesktopJob::DesktopJob(QDeadlineTimer deadline, std::vector<ApplicationScreen> screens)
    : deadline_(deadline), screens_(std::move(screens)), outer_(current)
{
    current = this;
}

DesktopJob::~DesktopJob()
{
    // Brings back the job that was current before, so nested jobs must end in reverse order on the
    // thread that made them.
    current = outer_;
}

int DesktopJob::callTimeout(int ownLimitMs)
{
    // A forever deadline reports -1 ms remaining, which the clamp below would turn into 0.
    // Otherwise a limit of 5000 with 1200 ms left gives 1200.
    if (!current || current->deadline_.isForever())
        return ownLimitMs;
    return int(std::clamp<qint64>(current->deadline_.remainingTime(), 0, ownLimitMs));
}

std::vector<ApplicationScreen> DesktopJob::screens()
{
    if (current)
        return current->screens_;
    // Qt's list of screens belongs to the window's thread.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        return ApplicationScreensNow();
    return {};
}

void DesktopJob::refused(const QString& detail)
{
    // The first refusal is kept, and none is noted once a service has failed to answer.
    if (current && current->problem_.empty() && current->refusal_.empty())
        current->refusal_ = detail.toStdString();
}

bool DesktopJob::serviceUnanswered()
{
    return current && !current->problem_.empty();
}

void DesktopJob::serviceDidNotAnswer(const QString& service)
{
    if (current && current->problem_.empty())
        current->problem_ = service.toStdString();
}

}  // namespace kuvelo
