#include "platform/desktop/CrashSafeDesktop.h"

#include "platform/desktop/AlternatingFile.h"

#include <QFile>
#include <QSaveFile>

namespace kuvelo {

namespace {

bool ReadRecord(const QString& path, std::string& wallpaper)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    wallpaper = file.readAll().toStdString();
    return true;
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
    if (ReadRecord(record, recorded)) {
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
        QSaveFile file(QString::fromStdString(recordFile()));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(startup_.data(), static_cast<qint64>(startup_.size()));
            recorded_ = file.flush() && file.commit();
        }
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
