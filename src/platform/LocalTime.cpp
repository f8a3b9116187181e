#include "platform/LocalTime.h"

#include <QTime>
#include <cstdio>

namespace kuvelo {

TimeOfDay SystemLocalTime::now()
{
    const QTime t = QTime::currentTime();
    return {t.hour(), t.minute(), t.second()};
}

std::string FormatLongTime(TimeOfDay time)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

}  // namespace kuvelo
