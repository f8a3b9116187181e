#include "platform/desktop/CrashSafeDesktop.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "platform/desktop/AlternatingFile.h"

#include <QFile>

namespace kuvelo {

namespace {

bool ReadRecord(const std::string& path, std::string& wallpaper)
{
    return ReadRegularFile(path, kMaxRecordBytes, wallpaper) == ReadStatus::Read;
}

}  // namespace

CrashSafeDesktop::CrashSafeDesktop(std::unique_ptr<Desktop> inner, std::string programDir)
    : inner_(std::move(inner)), programDir_(std::move(programDir))
{
}

std::string CrashSafeDesktop::currentWallpaper()
{
    startup_ = inner_->currentWallpaper();
    const QString record = QString::fromStdString(recordFile());
    std::string recorded;
    if (ReadRecord(recordFile(), recorded)) {
        if (NamesClockBitmap(startup_, programDir_))
            startup_ = recorded;
        else
            QFile::remove(record);  // the user has chosen a wallpaper since
    }
    return startup_;
}

void CrashSafeDesktop::install(const ClockPicture& clock)
{
    if (!recorded_) {
        // Written before the clock first shows, so no moment exists in which
        // only the desktop knows the user's wallpaper. A record that cannot
        // be written does not keep the clock off the desktop.
        // On the disk before the clock shows: it must outlive a power cut.
        recorded_ = WriteFileAtomically(recordFile(), startup_, AtomicFile::AtLink::Replace,
                                        AtomicFile::Durability::Synced);
    }
    inner_->install(clock);
}

void CrashSafeDesktop::restore(const std::string& wallpaper)
{
    inner_->restore(wallpaper);
    QFile::remove(QString::fromStdString(recordFile()));
    recorded_ = false;
}

}  // namespace kuvelo
