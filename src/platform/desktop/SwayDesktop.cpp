#include "platform/desktop/SwayDesktop.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtGlobal>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/UniqueFd.h"

namespace kuvelo {

namespace {

constexpr int kReplyTimeout = 5000;  // ms
constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
constexpr std::size_t kHeaderSize = kMagicSize + 2 * sizeof(quint32);
// A reply larger than this is no reply of sway's (a configuration is a few KiB).
constexpr quint32 kMaxPayload = 16 * 1024 * 1024;
// What sway clears an output to where no swaybg draws (0.25 grey).
const QString kBareColour = QStringLiteral("#3f3f3f");
const QString kRecordKey = QStringLiteral("sway");

class Socket {
public:
    explicit Socket(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.empty() || path.size() >= sizeof(address.sun_path))
            return;
        std::memcpy(address.sun_path, path.data(), path.size());
        fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd_.valid() && ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            fd_.reset();
    }

    bool connected() const { return fd_.valid(); }

    // Moves all of data one way or the other before the deadline.
    bool transfer(char* data, std::size_t size, bool sending, const QDeadlineTimer& deadline)
    {
        while (size > 0) {
            pollfd entry{fd_.get(), short(sending ? POLLOUT : POLLIN), 0};
            const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            const ssize_t done = sending ? ::send(fd_.get(), data, size, MSG_NOSIGNAL)
                                       : ::recv(fd_.get(), data, size, 0);
            if (done < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (done <= 0)
                return false;
            data += done;
            size -= std::size_t(done);
        }
        return true;
    }

private:
    UniqueFd fd_;
};

QByteArray Header(quint32 length, quint32 type)
{
    QByteArray header(kMagic, kMagicSize);
    // i3-ipc numbers are in the byte order of the machine.
    header.append(reinterpret_cast<const char*>(&length), sizeof(length));
    header.append(reinterpret_cast<const char*>(&type), sizeof(type));
    return header;
}

// Splits a configuration line into words as sway does, each word kept as
// written (quotes and escapes included), so that it can be sent back as is.
QStringList Words(const QString& line)
{
    QStringList words;
    QString word;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\' && i + 1 < line.size()) {
            word += c;
            word += line[++i];
        } else if (!quote.isNull()) {
            word += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            word += c;
            quote = c;
        } else if (c.isSpace()) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

bool IsBackgroundWord(const QString& word)
{
    return word.compare(QLatin1String("bg"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("background"), Qt::CaseInsensitive) == 0;
}

bool IsBackgroundMode(const QString& word)
{
    static const std::array<QLatin1String, 6> kModes = {
        QLatin1String("stretch"), QLatin1String("fill"), QLatin1String("fit"),
        QLatin1String("center"), QLatin1String("tile"), QLatin1String("solid_color")};
    for (const QLatin1String mode : kModes)
        if (word.compare(mode, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// "bg FILE MODE [#COLOUR]" (or "bg #COLOUR solid_color") from the words
// starting at from: the file may be several words, up to the mode.
QString BackgroundOf(const QStringList& words, qsizetype from)
{
    for (qsizetype i = from; i < words.size(); ++i) {
        if (!IsBackgroundWord(words[i]))
            continue;
        for (qsizetype end = i + 2; end < words.size(); ++end) {
            if (!IsBackgroundMode(words[end]))
                continue;
            if (end + 1 < words.size() && words[end + 1].startsWith(u'#'))
                ++end;
            return words.mid(i, end - i + 1).join(u' ');
        }
        return {};  // sway refuses a background without its mode
    }
    return {};
}

// The configuration's lines with continuations joined and comments dropped.
QStringList LogicalLines(const QString& config)
{
    QStringList lines;
    QString pending;
    for (const QString& raw : config.split(u'\n')) {
        QString line = raw.trimmed();
        if (line.endsWith(u'\\')) {
            line.chop(1);
            pending += line + u' ';
            continue;
        }
        line = (pending + line).trimmed();
        pending.clear();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines << line;
    }
    return lines;
}

bool IsOutput(const QString& word)
{
    return word.compare(QLatin1String("output"), Qt::CaseInsensitive) == 0;
}

QStringList CommandsOf(const std::string& wallpaper)
{
    QStringList commands;
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object();
    for (const QJsonValue& command : record[kRecordKey].toArray())
        commands << command.toString();
    return commands;
}

std::optional<QStringList> RunningCommands(const std::string& socketPath)
{
    const std::optional<QByteArray> reply = SwayRequest(socketPath, SwayMessage::GetConfig, {});
    if (!reply)
        return std::nullopt;
    const QJsonObject answer = QJsonDocument::fromJson(*reply).object();
    if (!answer.contains(QLatin1String("config")))
        return std::nullopt;
    return SwayBackgroundCommands(answer[QLatin1String("config")].toString());
}

}  // namespace

std::optional<QByteArray> SwayRequest(const std::string& socketPath, SwayMessage type, const QByteArray& payload)
{
    Socket socket(socketPath);
    if (!socket.connected())
        return std::nullopt;
    const QDeadlineTimer deadline(kReplyTimeout);
    QByteArray message = Header(quint32(payload.size()), quint32(type)) + payload;
    if (!socket.transfer(message.data(), std::size_t(message.size()), true, deadline))
        return std::nullopt;
    QByteArray header(kHeaderSize, '\0');
    if (!socket.transfer(header.data(), kHeaderSize, false, deadline) || !header.startsWith(kMagic))
        return std::nullopt;
    quint32 length = 0;
    std::memcpy(&length, header.constData() + kMagicSize, sizeof(length));
    if (length > kMaxPayload)
        return std::nullopt;
    QByteArray reply(qsizetype(length), '\0');
    if (!socket.transfer(reply.data(), length, false, deadline))
        return std::nullopt;
    return reply;
}

QByteArray SwayFileArgument(std::string_view path)
{
    // Byte by byte: a folder named in another encoding reaches sway as it is.
    QByteArray argument("\"");
    for (const char byte : path) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c == 0x7f)
            return {};
        // Letters of other scripts pass both stages untouched; any ASCII
        // character but a plain one gets a backslash, which sway's splitter
        // keeps and wordexp takes off again.
        const bool letterOrDigit = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
        const bool plain = c >= 0x80 || letterOrDigit || c == '/' || c == '.' || c == '_' || c == '-';
        if (!plain)
            argument += '\\';
        argument += byte;
    }
    argument += '"';
    return argument;
}

QStringList SwayBackgroundCommands(const QString& config)
{
    QStringList commands;
    bool everyOutput = false;
    QString block;  // the output name while inside "output NAME {"
    for (const QString& line : LogicalLines(config)) {
        const QStringList words = Words(line);
        if (!block.isEmpty()) {
            if (words.constFirst() == QLatin1String("}")) {
                block.clear();
                continue;
            }
            if (const QString bg = BackgroundOf(words, 0); !bg.isEmpty()) {
                commands << QStringLiteral("output %1 %2").arg(block, bg);
                everyOutput = everyOutput || block == QLatin1String("*");
            }
            continue;
        }
        if (words.size() < 3 || !IsOutput(words[0]))
            continue;
        if (words.size() == 3 && words[2] == QLatin1String("{")) {
            block = words[1];
            continue;
        }
        if (const QString bg = BackgroundOf(words, 2); !bg.isEmpty()) {
            commands << QStringLiteral("output %1 %2").arg(words[1], bg);
            everyOutput = everyOutput || words[1] == QLatin1String("*");
        }
    }
    if (!everyOutput)
        commands.prepend(QStringLiteral("output * bg %1 solid_color").arg(kBareColour));
    return commands;
}

SwayDesktop::SwayDesktop(std::string socketPath) : socketPath_(std::move(socketPath)) {}

std::string SwayDesktop::currentWallpaper()
{
    const std::optional<QStringList> commands = RunningCommands(socketPath_);
    if (!commands)
        return {};
    const QJsonObject record{{kRecordKey, QJsonArray::fromStringList(*commands)}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString();
}

void SwayDesktop::install(const ClockPicture& clock)
{
    shown_.install(clock.file, [&](const std::string& shown) {
        const QByteArray file = SwayFileArgument(shown);
        if (file.isEmpty()) {
            qWarning("Kuvelo: sway cannot be given the path %s", shown.c_str());
            return;
        }
        run("output * bg " + file + " center #000000");
    });
}

void SwayDesktop::restore(const std::string& wallpaper)
{
    // Where the clock never went up, the user's backgrounds (perhaps set
    // by hand since sway started) are left alone.
    if (!shown_.installed())
        return;
    const std::optional<QStringList> running = RunningCommands(socketPath_);
    const QStringList commands = running ? *running : CommandsOf(wallpaper);
    for (const QString& command : commands)
        run(command.toUtf8());
    shown_.remove();
}

std::string SwayDesktop::leftRunning()
{
    // sway goes on showing the clock after Kuvelo has gone.
    if (!shown_.installed())
        return {};
    const QJsonObject running{{kRecordKey, QString::fromStdString(socketPath_)}};
    return QJsonDocument(running).toJson(QJsonDocument::Compact).toStdString();
}

void SwayDesktop::endLeftOver(const std::string& running)
{
    // Only the same sway: another session's sway has its own backgrounds.
    const QJsonObject left = QJsonDocument::fromJson(QByteArray::fromStdString(running)).object();
    if (left[kRecordKey].toString().toStdString() != socketPath_)
        return;
    if (const std::optional<QStringList> commands = RunningCommands(socketPath_))
        for (const QString& command : *commands)
            run(command.toUtf8());
}

void SwayDesktop::run(const QByteArray& command)
{
    const std::optional<QByteArray> reply = SwayRequest(socketPath_, SwayMessage::RunCommand, command);
    if (!reply) {
        qWarning("Kuvelo: sway did not answer");
        return;
    }
    for (const QJsonValue& result : QJsonDocument::fromJson(*reply).array())
        if (!result[QLatin1String("success")].toBool())
            qWarning("Kuvelo: sway refused \"%s\": %s", command.constData(),
                     qPrintable(result[QLatin1String("error")].toString()));
}

}  // namespace kuvelo
