#include "platform/desktop/SwayDesktop.h"

#include <QColor>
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

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/desktop/DesktopJob.h"
#include "platform/desktop/ScreenPieces.h"

#include "platform/UniqueFd.h"

namespace kuvelo {

namespace {

constexpr int kReplyTimeout = 5000;  // ms
constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
constexpr std::size_t kHeaderSize = kMagicSize + 2 * sizeof(quint32);
// A reply larger than this is no reply of sway's (a configuration is a few KiB).
constexpr quint32 kMaxPayload = 16 * 1024 * 1024;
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

std::optional<QByteArray> Exchange(Socket& socket, SwayMessage type, const QByteArray& payload,
                                   const QDeadlineTimer& deadline);

// One reply's time, never past the running job's deadline; sway that does
// not answer in it is told to the job.
QDeadlineTimer ReplyDeadline()
{
    return QDeadlineTimer(DesktopJob::callTimeout(kReplyTimeout));
}

std::optional<QByteArray> Answered(std::optional<QByteArray> reply)
{
    if (!reply)
        DesktopJob::serviceDidNotAnswer(QStringLiteral("sway"));
    return reply;
}

std::optional<QByteArray> Exchange(Socket& socket, SwayMessage type, const QByteArray& payload,
                                   const QDeadlineTimer& deadline)
{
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

// What the running sway gives back: its configuration's background
// commands, the folder its relative paths start from, and its bare colour.
struct Running {
    QStringList commands;
    std::string configDir;
    QRgb bare;
};

// Both questions on one connection, within one reply's time.
std::optional<Running> ReadRunning(const std::string& socketPath)
{
    Socket socket(socketPath);
    if (!socket.connected())
        return std::nullopt;
    const QDeadlineTimer deadline = ReplyDeadline();
    const std::optional<QByteArray> version = Answered(Exchange(socket, SwayMessage::GetVersion, {}, deadline));
    const std::optional<QByteArray> config =
        version ? Answered(Exchange(socket, SwayMessage::GetConfig, {}, deadline)) : std::nullopt;
    if (!config)
        return std::nullopt;
    const QJsonObject answer = QJsonDocument::fromJson(*config).object();
    if (!answer.contains(QLatin1String("config")))
        return std::nullopt;
    const QJsonObject about = QJsonDocument::fromJson(*version).object();
    const QRgb bare = SwayBareColour(about[QLatin1String("major")].toInt(), about[QLatin1String("minor")].toInt());
    const QString file = about[QLatin1String("loaded_config_file_name")].toString();
    return Running{SwayBackgroundCommands(answer[QLatin1String("config")].toString(), bare),
                   file.left(file.lastIndexOf(u'/') + 1).toStdString(), bare};
}

// A word of the configuration as sway's command reader and wordexp leave
// it: quotes and backslashes taken off, a leading ~ made the home folder.
// nullopt where wordexp would expand something (a variable, a command).
std::optional<QString> Unquoted(const QString& word)
{
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c == u'\\' && i + 1 < word.size() && quote != u'\'') {
            out += word[++i];
        } else if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == u'$' || c == u'`')
                return std::nullopt;
            else
                out += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'$' || c == u'`' || c == u'*' || c == u'?' || c == u'[') {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    if (out.startsWith(u'~') && (out.size() == 1 || out[1] == u'/'))
        out = qEnvironmentVariable("HOME") + out.mid(1);
    return out;
}

QRgb ColourOf(const QString& word, QRgb otherwise)
{
    bool ok = false;
    const uint rgb = word.mid(1).toUInt(&ok, 16);
    return word.size() == 7 && word.startsWith(u'#') && ok ? qRgb(int(rgb >> 16), int((rgb >> 8) & 0xff), int(rgb & 0xff))
                                                           : otherwise;
}

}  // namespace

std::vector<SwayOutput> SwayOutputs(const std::string& socketPath)
{
    std::vector<SwayOutput> outputs;
    const std::optional<QByteArray> reply = SwayRequest(socketPath, SwayMessage::GetOutputs, {});
    if (!reply)
        return outputs;
    for (const QJsonValue& output : QJsonDocument::fromJson(*reply).array()) {
        if (!output[QLatin1String("active")].toBool())
            continue;
        const QJsonObject rect = output[QLatin1String("rect")].toObject();
        const double scale = output[QLatin1String("scale")].toDouble(1);
        const auto px = [&](const char* key) { return int(std::lround(rect[QLatin1String(key)].toDouble() * scale)); };
        const QRect pixels(px("x"), px("y"), px("width"), px("height"));
        if (!pixels.isEmpty())
            outputs.push_back({output[QLatin1String("name")].toString(), pixels});
    }
    return outputs;
}

QString SwayOutputArgument(const QString& name)
{
    QString argument = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            argument += u'\\';
        argument += c;
    }
    return argument + u'"';
}

QRgb SwayBareColour(int major, int minor)
{
    return major > 1 || (major == 1 && minor >= 10) ? qRgb(0, 0, 0) : qRgb(0x3f, 0x3f, 0x3f);
}

std::optional<UserWallpaper> SwayUsersWallpaper(const QString& command, const std::string& configDir, QRgb bare)
{
    // "output NAME bg|background FILE… MODE [#COLOUR]" or "… bg #COLOUR solid_color".
    const QStringList words = Words(command);
    if (words.size() < 5 || !IsOutput(words[0]) || !IsBackgroundWord(words[2]))
        return std::nullopt;
    qsizetype mode = 4;
    while (mode < words.size() && !IsBackgroundMode(words[mode]))
        ++mode;
    if (mode >= words.size())
        return std::nullopt;
    const QString how = words[mode].toLower();
    if (how == QLatin1String("solid_color"))
        return UserWallpaper{{}, WallpaperStyle::None, ColourOf(words[3], bare)};
    const std::optional<QString> file = Unquoted(words.mid(3, mode - 3).join(u' '));
    if (!file || file->isEmpty())
        return std::nullopt;
    std::string path = file->toStdString();
    if (path[0] != '/')
        path = configDir + path;
    static const std::map<QString, WallpaperStyle> kStyles = {
        {QStringLiteral("stretch"), WallpaperStyle::Stretched}, {QStringLiteral("fill"), WallpaperStyle::Zoom},
        {QStringLiteral("fit"), WallpaperStyle::Scaled},        {QStringLiteral("center"), WallpaperStyle::Centred},
        {QStringLiteral("tile"), WallpaperStyle::Tiled}};
    const QRgb colour = mode + 1 < words.size() ? ColourOf(words[mode + 1], bare) : bare;
    return UserWallpaper{path, kStyles.at(how), colour};
}

std::optional<QByteArray> SwayRequest(const std::string& socketPath, SwayMessage type, const QByteArray& payload)
{
    Socket socket(socketPath);
    if (!socket.connected())
        return std::nullopt;
    return Answered(Exchange(socket, type, payload, ReplyDeadline()));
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

QStringList SwayBackgroundCommands(const QString& config, QRgb bare)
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
        commands.prepend(QStringLiteral("output * bg %1 solid_color").arg(QColor(bare).name()));
    return commands;
}

SwayDesktop::SwayDesktop(std::string socketPath) : socketPath_(std::move(socketPath)) {}

std::string SwayDesktop::currentWallpaper()
{
    const std::optional<Running> running = ReadRunning(socketPath_);
    if (!running)
        return {};
    const QJsonObject record{{kRecordKey, QJsonArray::fromStringList(running->commands)}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString();
}

void SwayDesktop::install(const ClockPicture& clock)
{
    const std::vector<SwayOutput> outputs = SwayOutputs(socketPath_);
    if (outputs.empty())
        return;
    // Each output gets a picture of exactly its size, shown centred: no
    // fallback colour is ever set, since sway keeps one once given and the
    // user's own lines without one would come back with it.
    const QImage pixels = ClockPixels(clock);
    if (pixels.isNull())
        return;
    QRect bounds;
    for (const SwayOutput& output : outputs)
        bounds |= output.pixels;
    // Where every output would get the same picture, it goes to all of them
    // at once, as the user's own "output *" lines do: an output's own
    // background setting, once made, would stay in sway's configuration.
    const bool same = std::all_of(outputs.begin(), outputs.end(), [&](const SwayOutput& output) {
        return output.pixels.size() == outputs.front().pixels.size() && (!clock.wholeScreen || outputs.size() == 1);
    });
    std::vector<QImage> pieces;
    for (const SwayOutput& output : outputs) {
        const QRect part = output.pixels.translated(-bounds.topLeft());
        if (clock.wholeScreen)
            // The picture itself where it is this one output's.
            pieces.push_back(part == pixels.rect() ? QImage() : pixels.copy(part));
        else
            pieces.push_back(CentredOn(pixels, output.pixels.size(), qRgb(0, 0, 0)));
        if (same)
            break;
    }
    const std::vector<std::string> shown = pieces_.prepare(clock.file, pieces);
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const QByteArray file = SwayFileArgument(shown[index]);
        if (file.isEmpty()) {
            qWarning("Kuvelo: sway cannot be given the path %s", shown[index].c_str());
            continue;
        }
        const QString name = same ? QStringLiteral("*") : SwayOutputArgument(outputs[index].name);
        run("output " + name.toUtf8() + " bg " + file + " center");
    }
    pieces_.finish();
}

std::optional<UserWallpaper> SwayDesktop::usersWallpaper(const std::string&)
{
    // sway's running configuration is what restore gives back; a sway that
    // does not answer cannot be given the picture either.
    const std::optional<Running> running = ReadRunning(socketPath_);
    if (!running)
        return std::nullopt;
    return SwayUsersWallpaper(running->commands.constLast(), running->configDir, running->bare);
}

void SwayDesktop::restore(const std::string& wallpaper)
{
    // Where the clock never went up, the user's backgrounds (perhaps set
    // by hand since sway started) are left alone.
    if (!pieces_.installed())
        return;
    const std::optional<Running> running = ReadRunning(socketPath_);
    const QStringList commands = running ? running->commands : CommandsOf(wallpaper);
    for (const QString& command : commands)
        run(command.toUtf8());
    pieces_.remove();
}

std::string SwayDesktop::leftRunning()
{
    // sway goes on showing the clock after Kuvelo has gone.
    if (!pieces_.installed())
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
    if (const std::optional<Running> now = ReadRunning(socketPath_))
        for (const QString& command : now->commands)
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
        if (!result[QLatin1String("success")].toBool()) {
            qWarning("Kuvelo: sway refused \"%s\": %s", command.constData(),
                     qPrintable(result[QLatin1String("error")].toString()));
            DesktopJob::refused(result[QLatin1String("error")].toString());
        }
}

}  // namespace kuvelo
