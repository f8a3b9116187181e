#include "platform/wake/TimeZoneWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <climits>
#include <cstring>
#include <filesystem>

namespace kuvelo {

namespace {

// Whatever puts a new name in place (a rename over it, a link made anew),
// takes it away, or writes a file under it.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_CLOSE_WRITE;
// The zone file itself rewritten, replaced or moved away.
constexpr std::uint32_t kTargetEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

TimeZoneWatcher::TimeZoneWatcher(std::string file, QObject* parent) : QObject(parent), file_(std::move(file))
{
    fd_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_.valid())
        return;
    const std::filesystem::path folder = std::filesystem::path(file_).parent_path();
    folderWatch_ = inotify_add_watch(fd_.get(), folder.empty() ? "." : folder.c_str(), kFolderEvents | IN_ONLYDIR);
    watchTarget();
    notifier_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TimeZoneWatcher::readable);
}

TimeZoneWatcher::~TimeZoneWatcher()
{
    // The notifier goes before the descriptor it watches.
    delete notifier_;
}

// The file the name leads to now, through its links; the one watched before
// is let go when it is another.
void TimeZoneWatcher::watchTarget()
{
    const int watch = inotify_add_watch(fd_.get(), file_.c_str(), kTargetEvents);
    if (targetWatch_ >= 0 && targetWatch_ != watch)
        inotify_rm_watch(fd_.get(), targetWatch_);
    targetWatch_ = watch;
}

void TimeZoneWatcher::readable()
{
    const std::string name = std::filesystem::path(file_).filename().string();
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool zoneChanged = false;
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->wd == folderWatch_)
                zoneChanged = zoneChanged || (event->len > 0 && name == event->name);
            else if (event->wd == targetWatch_ && !(event->mask & IN_IGNORED))
                zoneChanged = true;
            if (event->wd == targetWatch_ && (event->mask & IN_IGNORED))
                targetWatch_ = -1;  // the file went, and its watch with it
        }
    }
    if (!zoneChanged)
        return;
    watchTarget();
    emit changed();
}

}  // namespace kuvelo
