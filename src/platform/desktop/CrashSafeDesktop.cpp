#include "platform/desktop/CrashSafeDesktop.h"

#include "platform/desktop/AlternatingFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace kuvelo {

namespace {

const QString kMarkKey = QStringLiteral("kuvelo");
const QString kMark = QStringLiteral("restore");
const QString kWallpaperKey = QStringLiteral("wallpaper");
const QString kRunningKey = QStringLiteral("running");

// The record is the wallpaper's text alone, or, while the backend keeps
// something running, a marked object holding both; an older Kuvelo's record
// is the text alone.
std::string RecordText(const std::string& wallpaper, const std::string& running)
{
    if (running.empty())
        return wallpaper;
    const QJsonObject record{{kMarkKey, kMark},
                             {kWallpaperKey, QString::fromStdString(wallpaper)},
                             {kRunningKey, QString::fromStdString(running)}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString();
}

bool ReadRecord(const QString& path, std::string& wallpaper, std::string& running)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    const QJsonObject record = QJsonDocument::fromJson(text).object();
    if (record[kMarkKey].toString() == kMark) {
        wallpaper = record[kWallpaperKey].toString().toStdString();
        running = record[kRunningKey].toString().toStdString();
    } else {
        wallpaper = text.toStdString();
    }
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
    std::string running;
    if (ReadRecord(record, recorded, running)) {
        if (!running.empty())
            inner_->endLeftOver(running);
        if (NamesClockBitmap(startup_, programDir_))
            startup_ = recorded;
        else
            QFile::remove(record);  // the user has chosen a wallpaper since
    }
    return startup_;
}

void CrashSafeDesktop::install(const ClockPicture& clock)
{
    // Written before the clock first shows, so no moment exists in which
    // only the desktop knows the user's wallpaper; written again whenever
    // what the backend keeps running changes.
    if (!recorded_)
        writeRecord();
    inner_->install(clock);
    if (inner_->leftRunning() != running_)
        writeRecord();
}

void CrashSafeDesktop::writeRecord()
{
    // A record that cannot be written does not keep the clock off the desktop.
    const std::string running = inner_->leftRunning();
    const std::string text = RecordText(startup_, running);
    QSaveFile file(QString::fromStdString(recordFile()));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.data(), static_cast<qint64>(text.size()));
        recorded_ = file.flush() && file.commit();
        if (recorded_)
            running_ = running;
    }
}

void CrashSafeDesktop::restore(const std::string& wallpaper)
{
    inner_->restore(wallpaper);
    QFile::remove(QString::fromStdString(recordFile()));
    recorded_ = false;
    running_.clear();
}

}  // namespace kuvelo
