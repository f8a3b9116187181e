/*
 * Supplies the default clock test, which a backend may override, through NamesClockBitmap.
 */
#include "platform/desktop/Desktop.h"

#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

bool Desktop::showsClock(const std::string& wallpaper, const std::string& programDir)
{
    return NamesClockBitmap(wallpaper, programDir);
}

}  // namespace kuvelo
