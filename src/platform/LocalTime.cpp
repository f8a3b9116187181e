/*
 * Reads the local wall clock once per call, so all four fields describe the same instant.
 */
#include "platform/LocalTime.h"

#include <QTime>

namespace kuvelo {

TimeOfDay SystemLocalTime::now()
{
    const QTime t = QTime::currentTime();
    return {t.hour(), t.minute(), t.second(), t.msec()};
}

}  // namespace kuvelo
