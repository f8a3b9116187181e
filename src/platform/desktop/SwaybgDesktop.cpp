#include "platform/desktop/SwaybgDesktop.h"

#include "platform/desktop/DesktopJob.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>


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

const QString kPidKey = QStringLiteral("swaybg");
const QString kStartKey = QStringLiteral("start");

// The command line of Kuvelo's swaybg on a picture: the one it is started
// with, and the one an orphan of Kuvelo's is known by.
std::vector<std::string> SwaybgWords(const std::string& program, const std::string& shown)
{
    return {program, "-i", shown, "-m", "center", "-c", "#000000"};
}

// Whether a command line is exactly words, a script's interpreter perhaps
// before them. sway's own swaybg never is: sway names an output ("-o NAME")
// before each output's picture.
bool EndsWith(const QList<QByteArray>& line, const std::vector<std::string>& words)
{
    return std::size_t(line.size()) >= words.size() &&
           std::equal(words.rbegin(), words.rend(), line.rbegin(),
                      [](const std::string& word, const QByteArray& seen) { return seen == word.c_str(); });
}

}  // namespace

std::optional<qulonglong> ProcessStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The name in parentheses may hold spaces and parentheses of its own:
    // the fields count from the last ')', which is followed by field 3.
    const QByteArray text = stat.read(4096);
    const qsizetype end = text.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(end + 1).simplified().split(' ');
    constexpr qsizetype kStartField = 22 - 3;
    if (fields.size() <= kStartField)
        return std::nullopt;
    bool ok = false;
    const qulonglong start = fields[kStartField].toULongLong(&ok);
    return ok ? std::optional(start) : std::nullopt;
}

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
    shown_.install(bitmapFile, [&](const std::string& shown) {
        const std::vector<std::string> words = SwaybgWords(program_, shown);
        auto next = std::make_unique<QProcess>();
        next->setProgram(QString::fromStdString(program_));
        QStringList arguments;
        for (auto word = std::next(words.begin()); word != words.end(); ++word)
            arguments << QString::fromStdString(*word);
        next->setArguments(arguments);
        // What swaybg has to say goes to Kuvelo's own output; it reads nothing.
        next->setProcessChannelMode(QProcess::ForwardedChannels);
        next->setStandardInputFile(QProcess::nullDevice());
        // Started with the path's own bytes: QProcess hands its arguments
        // over as UTF-8, which a folder named in another encoding has none
        // of. Prepared here, since the child may only make the call.
        std::vector<char*> argv;
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        next->setChildProcessModifier([&argv] { ::execv(argv[0], argv.data()); });
        next->start();
        next->setChildProcessModifier({});
        if (!next->waitForStarted(DesktopJob::callTimeout(kStartTimeout))) {
            qWarning("Kuvelo: swaybg did not start: %s", qPrintable(next->errorString()));
            DesktopJob::refused(QStringLiteral("swaybg: ") + next->errorString());
            return;
        }
        // The old one goes only once the new one runs: where the new one
        // fails, the last clock stays rather than nothing. A Kuvelo killed
        // in between leaves both: the record names the old one, and the new
        // one shows this folder's clock, so the next start ends both.
        End(running_);
        running_ = std::move(next);
    });
}

std::string SwaybgDesktop::leftRunning()
{
    if (!running_ || running_->state() == QProcess::NotRunning)
        return {};
    const qint64 pid = running_->processId();
    const std::optional<qulonglong> start = ProcessStartTime(pid);
    if (!start)
        return {};
    const QJsonObject running{{kPidKey, pid}, {kStartKey, QString::number(*start)}};
    return QJsonDocument(running).toJson(QJsonDocument::Compact).toStdString();
}

void SwaybgDesktop::endLeftOver(const std::string& running)
{
    const QJsonObject left = QJsonDocument::fromJson(QByteArray::fromStdString(running)).object();
    const qint64 pid = left[kPidKey].toInteger();
    bool ok = false;
    const qulonglong start = left[kStartKey].toString().toULongLong(&ok);
    // A process id passes to another process once its own has gone; the
    // start time tells them apart.
    if (ok && ProcessStartTime(pid) == start)
        ::kill(pid_t(pid), SIGTERM);
}

void SwaybgDesktop::endOrphansShowing(const std::string& bitmapFile)
{
    // Kuvelo's swaybg shows an alternating name, or the bitmap itself where
    // neither link nor copy could be made.
    const std::vector<std::string> shown[] = {SwaybgWords(program_, bitmapFile),
                                              SwaybgWords(program_, AlternateFile(bitmapFile, 'a')),
                                              SwaybgWords(program_, AlternateFile(bitmapFile, 'b'))};
    const QDir processes(QStringLiteral("/proc"));
    for (const QString& entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        struct stat owner {};
        // Another user's processes are never ours, whatever they show.
        if (!isPid || pid == ::getpid() || ::stat(QFile::encodeName(processes.filePath(entry)).constData(), &owner) != 0 ||
            owner.st_uid != ::geteuid())
            continue;
        QFile cmdline(processes.filePath(entry) + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> line = cmdline.readAll().split('\0');
        if (!line.isEmpty() && line.last().isEmpty())
            line.removeLast();
        if (std::any_of(std::begin(shown), std::end(shown), [&](const auto& words) { return EndsWith(line, words); }))
            ::kill(pid, SIGTERM);
    }
}

void SwaybgDesktop::restore(const std::string&)
{
    End(running_);
    shown_.remove();
}

}  // namespace kuvelo
