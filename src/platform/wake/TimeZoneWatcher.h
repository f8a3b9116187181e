#pragma once

#include <QObject>

#include <string>

#include "platform/UniqueFd.h"

class QSocketNotifier;

namespace kuvelo {

// Reports when the system's time zone file changes: replaced (the desktop's
// settings and timedated put a new link in its place), removed, or rewritten
// in place, and when the zone file it links to changes. The C library reads
// the zone again when the time is next asked for, unless TZ names one; the
// clock would otherwise show the old zone until its next minute. Reports
// nothing where inotify is not to be had.
class TimeZoneWatcher : public QObject {
    Q_OBJECT
public:
    explicit TimeZoneWatcher(std::string file = "/etc/localtime", QObject* parent = nullptr);
    ~TimeZoneWatcher() override;

signals:
    void changed();

private:
    void watchTarget();
    void readable();

    std::string file_;
    UniqueFd fd_;
    int folderWatch_ = -1;  // the folder holding the name
    int targetWatch_ = -1;  // the file the name leads to now
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kuvelo
