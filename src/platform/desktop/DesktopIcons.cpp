/*
 * Counts the desktop folder's entries one by one and stops at 500, so a huge folder costs little;
 * QDir::System also lets broken links count.
 */
#include "platform/desktop/DesktopIcons.h"

#include <QDirIterator>
#include <QStandardPaths>

namespace kuvelo {

int DesktopFolderEntries()
{
    constexpr int kEnough = 500;
    int entries = 0;
    QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (entries < kEnough && it.hasNext()) {
        it.next();
        ++entries;
    }
    return entries;
}

}  // namespace kuvelo
