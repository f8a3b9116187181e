#include "platform/desktop/SwaybgDesktop.h"

#include <QStringList>
#include <QtGlobal>

#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

namespace {

constexpr int kStartTimeout = 5000;  // ms
constexpr int kEndTimeout = 2000;    // ms

void End(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(kEndTimeout)) {
            process->kill();
            process->waitForFinished(kEndTimeout);
        }
    }
    process.reset();
}

}  // namespace

SwaybgDesktop::SwaybgDesktop(std::string program) : program_(std::move(program)) {}

SwaybgDesktop::~SwaybgDesktop()
{
    End(running_);
}

std::string SwaybgDesktop::currentWallpaper()
{
    return {};
}

void SwaybgDesktop::install(const ClockPicture& clock)
{
    const std::string& bitmapFile = clock.file;
    lastBitmap_ = bitmapFile;
    InstallAlternating(bitmapFile, [&](const std::string& shown) {
        auto next = std::make_unique<QProcess>();
        next->setProgram(QString::fromStdString(program_));
        next->setArguments({QStringLiteral("-i"), QString::fromStdString(shown), QStringLiteral("-m"),
                            QStringLiteral("fill")});
        next->setProcessChannelMode(QProcess::ForwardedChannels);
        next->start(QIODevice::NotOpen);
        if (!next->waitForStarted(kStartTimeout)) {
            qWarning("Kuvelo: swaybg did not start: %s", qPrintable(next->errorString()));
            return;
        }
        // The old one goes only once the new one runs: where the new one
        // fails, the last clock stays rather than nothing.
        End(running_);
        running_ = std::move(next);
    });
}

void SwaybgDesktop::restore(const std::string&)
{
    End(running_);
    if (!lastBitmap_.empty())
        RemoveAlternates(lastBitmap_);
}

}  // namespace kuvelo
