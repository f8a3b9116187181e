#include "platform/desktop/CrashSafeDesktop.h"

#include "platform/ProgramDirectory.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "platform/desktop/AlternatingFile.h"
#include "platform/desktop/DesktopJob.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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

bool ReadRecord(const std::string& path, std::string& wallpaper, std::string& running)
{
    std::string text;
    if (ReadRegularFile(path, kMaxRecordBytes, text) != ReadStatus::Read)
        return false;
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    if (record[kMarkKey].toString() == kMark) {
        wallpaper = record[kWallpaperKey].toString().toStdString();
        running = record[kRunningKey].toString().toStdString();
    } else {
        wallpaper = std::move(text);
    }
    return true;
}

// By the path's bytes: a folder named in another code page has no QString
// that names it.
void RemoveRecord(const std::string& path)
{
    (void)::unlink(path.c_str());
}

// Every backend records an object; an empty text is a desktop that told
// nothing, which restore leaves as it is.
bool Replayable(Desktop& desktop, const std::string& recorded)
{
    return recorded.empty() ||
           (QJsonDocument::fromJson(QByteArray::fromStdString(recorded)).isObject() && desktop.canRestore(recorded));
}

std::string UnreadableRecordMessage(const std::string& record, const std::string& keptAs)
{
    return "壁紙の記録 " + record + " は戻せないため、壁紙はそのままにしました（記録は " + keptAs + " に残しています）";
}

}  // namespace

CrashSafeDesktop::CrashSafeDesktop(std::unique_ptr<Desktop> inner, std::string programDir)
    : inner_(std::move(inner)), programDir_(std::move(programDir))
{
}

std::string CrashSafeDesktop::currentWallpaper()
{
    return inner_->currentWallpaper();
}

std::string CrashSafeDesktop::recover()
{
    startup_ = inner_->currentWallpaper();
    std::string recorded;
    std::string running;
    if (ReadRecord(recordFile(), recorded, running)) {
        if (!running.empty())
            inner_->endLeftOver(running);
        // The record names what runs only once it has started: a death in
        // between leaves a process that only what it shows can tell.
        inner_->endOrphansShowing(programDir_ + std::string(kClockBitmapName));
        leftClock_ = NamesClockBitmap(startup_, programDir_);
        if (leftClock_ && !Replayable(*inner_, recorded)) {
            // Put back, it would give the user neither their wallpaper nor
            // the clock: the desktop stays as it is, and the record is kept
            // aside, since it is all that names the user's wallpaper.
            leftClock_ = false;
            (void)::rename(recordFile().c_str(), unreadableRecordFile().c_str());
            recoveryProblem_ = UnreadableRecordMessage(recordFile(), unreadableRecordFile());
        } else if (leftClock_)
            startup_ = recorded;
        else
            RemoveRecord(recordFile());  // the user has chosen a wallpaper since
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
    // On the disk before the clock shows: it must outlive a power cut.
    errno = 0;
    recorded_ = WriteFileAtomically(recordFile(), text, AtomicFile::AtLink::Replace, AtomicFile::Durability::Synced);
    if (recorded_) {
        running_ = running;
        recordProblem_.clear();
    } else {
        recordProblem_ = "壁紙の記録 " + recordFile() + " を書き込めません" +
                         (errno != 0 ? "（" + std::string(std::strerror(errno)) + "）" : std::string()) +
                         "：Kuvelo が異常終了すると壁紙が戻りません";
    }
}

void CrashSafeDesktop::giveBackLeftClock()
{
    if (leftClock_)
        restore(startup_);
}

void CrashSafeDesktop::restore(const std::string& wallpaper)
{
    leftClock_ = false;
    inner_->restore(wallpaper);
    // A desktop that did not answer may still show the clock: the record
    // stays for the next start to give the wallpaper back.
    if (DesktopJob::serviceUnanswered())
        return;
    RemoveRecord(recordFile());
    recorded_ = false;
    running_.clear();
}

}  // namespace kuvelo
