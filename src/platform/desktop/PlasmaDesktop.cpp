#include "platform/desktop/PlasmaDesktop.h"

#include "platform/desktop/DesktopJob.h"

#include <QColor>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QVariantMap>
#include <QtGlobal>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/Codepage.h"
#include "platform/desktop/DBusCall.h"
#include "platform/desktop/BusSignal.h"
#include "platform/desktop/DBusJson.h"
#include "platform/desktop/ScreenPieces.h"

namespace kuvelo {

namespace {

const DBusObject kShell{QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                        QStringLiteral("org.kde.PlasmaShell")};
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kImagePlugin = QStringLiteral("org.kde.image");
const QString kColourPlugin = QStringLiteral("org.kde.color");
const QString kPluginKey = QStringLiteral("wallpaperPlugin");  // how Plasma 6 names the plugin in wallpaper()
const QString kImageKey = QStringLiteral("Image");
const QString kFillModeKey = QStringLiteral("FillMode");
// QtQuick's Image.Pad: the picture at its own size, centred on Color.
constexpr int kCentred = 6;
// Plasma's own default, Image.PreserveAspectCrop: what an unset FillMode means.
constexpr int kDefaultFillMode = 2;
// Screens are found by asking for them in turn until the shell refuses one;
// the bound keeps a shell that never refuses from holding us up.
constexpr uint kMaxScreens = 16;
constexpr int kPlasma6 = 6;
constexpr int kPlasma5 = 5;

// Every desktop's plugin and the keys of its configuration, and those of the
// image plugin that install writes, as JSON.
const char* const kReadScript =
    "var ds = desktops(); var out = [];"
    "for (var i = 0; i < ds.length; i++) {"
    " var d = ds[i];"
    " var read = function(plugin) {"
    "  d.currentConfigGroup = ['Wallpaper', plugin, 'General'];"
    "  var keys = d.configKeys; var params = {};"
    "  for (var k = 0; k < keys.length; k++) params[keys[k]] = d.readConfig(keys[k]);"
    "  return params;"
    " };"
    " out.push({plugin: d.wallpaperPlugin, params: read(d.wallpaperPlugin), image: read('org.kde.image')});"
    "}"
    "print(JSON.stringify(out));";

// The geometry of every desktop's screen, in the order of desktops().
const char* const kScreensScript =
    "var ds = desktops(); var out = [];"
    "for (var i = 0; i < ds.length; i++) {"
    " var g = ds[i].screen < 0 ? {x: 0, y: 0, width: 0, height: 0} : screenGeometry(ds[i].screen);"
    " out.push({x: g.x, y: g.y, width: g.width, height: g.height});"
    "}"
    "print(JSON.stringify(out));";

QDBusMessage Call(const QDBusConnection& bus, const QString& method, const QVariantList& arguments)
{
    return CallMethod(bus, kShell, method, arguments);
}

QVariantList SetWallpaperArguments(const QString& plugin, const QVariantMap& params, uint screen)
{
    return {plugin, QVariant::fromValue(params), QVariant::fromValue(screen)};
}

void SetWallpaper(const QDBusConnection& bus, const QString& plugin, const QVariantMap& params, uint screen)
{
    const QDBusMessage reply = Call(bus, QStringLiteral("setWallpaper"), SetWallpaperArguments(plugin, params, screen));
    if (Failed(reply)) {
        qWarning("Kuvelo: Plasma refused the wallpaper: %s", qPrintable(reply.errorMessage()));
        DesktopJob::refused(reply.errorMessage());
    }
}

void EvaluateScript(const QDBusConnection& bus, const QString& script)
{
    const QDBusMessage reply = Call(bus, QStringLiteral("evaluateScript"), {script});
    if (Failed(reply)) {
        qWarning("Kuvelo: Plasma refused the wallpaper script: %s", qPrintable(reply.errorMessage()));
        DesktopJob::refused(reply.errorMessage());
    }
}

QJsonObject Wallpaper(const QString& plugin, const QJsonObject& params)
{
    return QJsonObject{{QStringLiteral("plugin"), plugin}, {QStringLiteral("params"), params}};
}

// The image plugin's keys that install writes, as they were before: the
// recorded value, or Plasma's default where the key had none (an empty Image
// is Plasma's default wallpaper). A record without the image plugin's keys
// (an older Kuvelo's, or Plasma 6, which shows only the plugin in use) has
// them in its parameters where that plugin was the image plugin.
QJsonObject ImageKeysBefore(const QJsonObject& entry)
{
    QJsonObject image = entry[QStringLiteral("image")].toObject();
    if (!entry.contains(QStringLiteral("image")) && entry[QStringLiteral("plugin")].toString() == kImagePlugin)
        image = entry[QStringLiteral("params")].toObject();
    return {{kImageKey, image.value(kImageKey).toString()},
            {kFillModeKey, image.contains(kFillModeKey) ? image.value(kFillModeKey) : QJsonValue(kDefaultFillMode)}};
}

// Plasma 6 numbers its screens as the application's own are listed.
std::vector<QRect> ApplicationScreens()
{
    std::vector<QRect> screens;
    for (const ApplicationScreen& screen : DesktopJob::screens())
        screens.push_back(screen.pixels);
    return screens;
}

// The parameters of a screen's wallpaper as Plasma 6 gives them, kept in a
// form that goes back as it came. A key "FooDefault" beside "Foo" is the
// plugin's default, shown beside the setting and never one itself; a value
// that could not go back as it came is left out, and Plasma keeps its own.
QJsonObject ParamsToJson(const QVariantMap& params)
{
    QJsonObject kept;
    for (auto param = params.cbegin(); param != params.cend(); ++param) {
        const QString& key = param.key();
        if (key.endsWith(QLatin1String("Default")) && params.contains(key.chopped(7)))
            continue;
        const QJsonValue value = DBusValueToJson(param.value());
        if (!value.isUndefined())
            kept.insert(key, value);
    }
    return kept;
}

// The parameters to send back; a recorded value that names none (an older
// record's null) is not sent, so Plasma keeps the one it holds.
QVariantMap ParamsFromJson(const QJsonObject& params)
{
    QVariantMap sent;
    for (auto param = params.constBegin(); param != params.constEnd(); ++param)
        if (const std::optional<QVariant> value = DBusValueFromJson(param.value()))
            sent.insert(param.key(), *value);
    return sent;
}

// A Color as Plasma gives it: Plasma 6's struct on the bus, "#rrggbb", or
// "r,g,b" as its script reads it back.
std::optional<QRgb> PlasmaColour(const QJsonValue& value)
{
    if (const std::optional<quint32> argb = DBusColourArgb(value))
        return qRgb(qRed(*argb), qGreen(*argb), qBlue(*argb));
    const QString text = value.toString();
    if (text.isEmpty())
        return qRgb(0, 0, 0);  // the image plugin's default
    const QStringList parts = text.split(u',');
    if (parts.size() == 3 || parts.size() == 4) {
        bool r = false, g = false, b = false;
        const QRgb rgb = qRgb(parts[0].trimmed().toInt(&r), parts[1].trimmed().toInt(&g), parts[2].trimmed().toInt(&b));
        return r && g && b ? std::optional<QRgb>(rgb) : std::nullopt;
    }
    const QColor colour = QColor::fromString(text);
    return colour.isValid() ? std::optional<QRgb>(colour.rgb()) : std::nullopt;
}

int FillModeOf(const QJsonValue& fillMode)
{
    // Plasma 5's script reads every key back as text.
    return fillMode.isString() ? fillMode.toString().toInt() : fillMode.toInt();
}

}  // namespace

QString JsonStringLiteral(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        // Line terminators inside a string literal for older script engines.
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

PlasmaDesktop::PlasmaDesktop(QDBusConnection bus, std::function<std::vector<QRect>()> screens)
    : bus_(std::move(bus)), screens_(screens ? std::move(screens) : ApplicationScreens)
{
}

std::string PlasmaDesktop::currentWallpaper()
{
    QJsonArray wallpapers;
    int version = kPlasma6;
    for (uint screen = 0; screen < kMaxScreens; ++screen) {
        const QDBusMessage reply = Call(bus_, QStringLiteral("wallpaper"), {QVariant::fromValue(screen)});
        if (Failed(reply)) {
            if (screen == 0 && reply.errorName() == kUnknownMethod)
                version = kPlasma5;
            break;
        }
        QVariantMap params = FirstArgumentMap(reply);
        if (params.isEmpty())
            break;
        const QString plugin = params.take(kPluginKey).toString();
        wallpapers.append(Wallpaper(plugin.isEmpty() ? kImagePlugin : plugin, ParamsToJson(params)));
    }
    if (version == kPlasma5) {
        const QDBusMessage reply = Call(bus_, QStringLiteral("evaluateScript"), {QString::fromLatin1(kReadScript)});
        if (Failed(reply) || reply.arguments().isEmpty())
            return {};
        const QJsonDocument printed = QJsonDocument::fromJson(reply.arguments().constFirst().toString().trimmed().toUtf8());
        for (const QJsonValue& desktop : printed.array()) {
            QJsonObject entry = Wallpaper(desktop[QStringLiteral("plugin")].toString(),
                                          desktop[QStringLiteral("params")].toObject());
            entry.insert(QStringLiteral("image"), desktop[QStringLiteral("image")].toObject());
            wallpapers.append(entry);
        }
    }
    if (wallpapers.isEmpty())
        return {};
    const QJsonObject text{{QStringLiteral("plasma"), version}, {QStringLiteral("wallpapers"), wallpapers}};
    return QJsonDocument(text).toJson(QJsonDocument::Compact).toStdString();
}

void PlasmaDesktop::install(const ClockPicture& clock)
{
    const std::string& bitmapFile = clock.file;
    // Plasma takes a path only as text: one that is no UTF-8 would name
    // another file. Said at start; the desktop is left alone.
    if (!IsValidUtf8(bitmapFile))
        return;
    programDir_ = bitmapFile.substr(0, bitmapFile.rfind('/') + 1);
    if (pieces_.installed())
        noteUsersChoice(programDir_);
    if (version_ == 0)
        version_ = Version();
    if (version_ == 0)
        return;
    // Plasma's centred mode shrinks a picture larger than the screen, and
    // a whole-screen picture is one per screen: each screen gets its own
    // piece where the clock bitmap as it is would not show 1:1.
    const std::vector<QRect> screens = version_ == kPlasma5 ? DesktopScreens() : screens_();
    const QImage pixels = screens.empty() ? QImage() : ClockPixels(clock);
    // A screen that can show the bitmap as it is (a null piece) gets it
    // under its own alternating names.
    const std::vector<QImage> pieces = ScreenPieces(clock, pixels, screens.empty() ? std::vector<QRect>(1) : screens);
    const std::vector<std::string> shown = pieces_.prepare(bitmapFile, pieces);
    std::vector<QString> files;
    for (const std::string& file : shown)
        files.push_back(QString::fromStdString(file));
    if (version_ == kPlasma6) {
        for (uint screen = 0; screen < kMaxScreens; ++screen) {
            const QString& file = files[std::min<std::size_t>(screen, files.size() - 1)];
            const QVariantMap params{{kImageKey, QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)},
                                     {kFillModeKey, kCentred}};
            if (Failed(Call(bus_, QStringLiteral("setWallpaper"), SetWallpaperArguments(kImagePlugin, params, screen))))
                break;
        }
    } else {
        // Every desktop through a script. The paths are JSON string literals
        // put into it as they are, so nothing in them is read as part of it.
        QString literals;
        for (const QString& file : files)
            literals += (literals.isEmpty() ? QString() : QStringLiteral(", ")) + JsonStringLiteral(file);
        EvaluateScript(bus_, QStringLiteral("var ds = desktops(); var files = [") + literals +
                                 QStringLiteral("];"
                                                "for (var i = 0; i < ds.length; i++) {"
                                                " var d = ds[i]; d.wallpaperPlugin = 'org.kde.image';"
                                                " d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                                                " d.writeConfig(\"Image\", files[Math.min(i, files.length - 1)]);"
                                                " d.writeConfig('FillMode', ") +
                                 QString::number(kCentred) + QStringLiteral(");}"));
    }
    pieces_.finish();
}

int PlasmaDesktop::Version() const
{
    const QDBusMessage reply = Call(bus_, QStringLiteral("wallpaper"), {QVariant::fromValue(0u)});
    if (!Failed(reply))
        return kPlasma6;
    return reply.errorName() == kUnknownMethod ? kPlasma5 : 0;
}

std::vector<QRect> PlasmaDesktop::DesktopScreens()
{
    const QDBusMessage reply = Call(bus_, QStringLiteral("evaluateScript"), {QString::fromLatin1(kScreensScript)});
    // A shell too busy to answer in time (a loaded machine, software
    // rendering) still runs the install sent after the question, so that is
    // cut to the screens it last told of: a picture larger than them is not
    // shown shrunk.
    if (Failed(reply) || reply.arguments().isEmpty()) {
        qWarning("Kuvelo: Plasma did not tell its screens: %s", qPrintable(reply.errorMessage()));
        return knownScreens_;
    }
    std::vector<QRect> screens;
    const QJsonArray printed =
        QJsonDocument::fromJson(reply.arguments().constFirst().toString().trimmed().toUtf8()).array();
    for (const QJsonValue& screen : printed) {
        const QRect rect(screen[QStringLiteral("x")].toInt(), screen[QStringLiteral("y")].toInt(),
                         screen[QStringLiteral("width")].toInt(), screen[QStringLiteral("height")].toInt());
        // A desktop on no screen (another activity's) has nothing to cut to.
        if (rect.isEmpty()) {
            screens.clear();
            break;
        }
        screens.push_back(rect);
    }
    knownScreens_ = screens;
    return screens;
}

void PlasmaDesktop::noteUsersChoice(const std::string& programDir)
{
    const QJsonArray now =
        QJsonDocument::fromJson(QByteArray::fromStdString(currentWallpaper())).object()[QStringLiteral("wallpapers")].toArray();
    for (qsizetype i = 0; i < now.size(); ++i) {
        const QJsonObject entry = now[i].toObject();
        const std::string params =
            QJsonDocument(entry[QStringLiteral("params")].toObject()).toJson(QJsonDocument::Compact).toStdString();
        const QJsonObject values = entry[QStringLiteral("params")].toObject();
        if (entry[QStringLiteral("plugin")].toString() != kImagePlugin || !NamesClockBitmap(params, programDir))
            chosen_[i] = entry;
        else if (values.contains(kFillModeKey) && FillModeOf(values.value(kFillModeKey)) != kCentred)
            // The clock still shown, in a positioning the user chose meanwhile.
            chosenFillMode_[i] = values.value(kFillModeKey);
    }
}

QJsonArray PlasmaDesktop::withUsersChoice(QJsonArray wallpapers) const
{
    // A positioning chosen while the clock was up is the user's own from
    // then on, as if they had chosen it before.
    for (const auto& [index, fillMode] : chosenFillMode_) {
        if (index >= wallpapers.size())
            continue;
        QJsonObject entry = wallpapers[index].toObject();
        const QString key = entry.contains(QStringLiteral("image")) || entry[QStringLiteral("plugin")].toString() != kImagePlugin
                                ? QStringLiteral("image")
                                : QStringLiteral("params");
        QJsonObject image = entry[key].toObject();
        image.insert(kFillModeKey, fillMode);
        entry.insert(key, image);
        if (key == QStringLiteral("image") && entry[QStringLiteral("plugin")].toString() == kImagePlugin) {
            QJsonObject params = entry[QStringLiteral("params")].toObject();
            params.insert(kFillModeKey, fillMode);
            entry.insert(QStringLiteral("params"), params);
        }
        wallpapers[index] = entry;
    }
    for (const auto& [index, chosen] : chosen_) {
        if (index >= wallpapers.size())
            continue;
        const QJsonObject before = wallpapers[index].toObject();
        const QJsonObject image = ImageKeysBefore(before);
        QJsonObject entry = chosen;
        // The picture is the user's new one; the keys only install wrote
        // come back as they were before the clock.
        entry.insert(QStringLiteral("image"), image);
        QJsonObject params = entry[QStringLiteral("params")].toObject();
        const int fill = FillModeOf(params.value(kFillModeKey));
        if (entry[QStringLiteral("plugin")].toString() == kImagePlugin && fill == kCentred)
            params.insert(kFillModeKey, image.value(kFillModeKey));
        entry.insert(QStringLiteral("params"), params);
        wallpapers[index] = entry;
    }
    return wallpapers;
}

std::optional<UserWallpaper> PlasmaDesktop::usersWallpaper(const std::string& recorded)
{
    // A choice made since the last minute counts from now.
    if (!programDir_.empty() && pieces_.installed())
        noteUsersChoice(programDir_);
    const QJsonObject text = QJsonDocument::fromJson(QByteArray::fromStdString(recorded)).object();
    const QJsonArray wallpapers = withUsersChoice(text[QStringLiteral("wallpapers")].toArray());
    if (wallpapers.isEmpty())
        return std::nullopt;
    // The first screen's stands for all.
    const QJsonObject entry = wallpapers.first().toObject();
    const QJsonObject params = entry[QStringLiteral("params")].toObject();
    const std::optional<QRgb> colour = PlasmaColour(params.value(QStringLiteral("Color")));
    const QString plugin = entry[QStringLiteral("plugin")].toString();
    if (plugin == kColourPlugin)
        return colour ? std::optional<UserWallpaper>(UserWallpaper{{}, WallpaperStyle::None, *colour}) : std::nullopt;
    if (plugin != kImagePlugin)
        return std::nullopt;  // a slideshow, a map, ...: no one picture
    const QString image = params.value(kImageKey).toString();
    const QString path = image.startsWith(QLatin1String("file:")) ? QUrl(image).toLocalFile() : image;
    // Plasma's default (no Image) and a wallpaper package (a folder) are
    // pictures Plasma picks by the screen's size.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    const int fillMode = params.contains(kFillModeKey) ? FillModeOf(params.value(kFillModeKey)) : kDefaultFillMode;
    static const std::map<int, WallpaperStyle> kStyles = {
        {0, WallpaperStyle::Stretched}, {1, WallpaperStyle::Scaled}, {2, WallpaperStyle::Zoom},
        {3, WallpaperStyle::Tiled},     {kCentred, WallpaperStyle::Centred}};
    const auto style = kStyles.find(fillMode);
    if (style == kStyles.end())
        return std::nullopt;  // tiled one way, stretched the other
    const bool colourShows = style->second == WallpaperStyle::Scaled || style->second == WallpaperStyle::Centred;
    // With Blur on, a blurred copy of the picture shows around it, not the colour.
    const QJsonValue blur = params.value(QStringLiteral("Blur"));
    if (colourShows && (blur.toBool() || blur.toString() == QLatin1String("true")))
        return std::nullopt;
    return UserWallpaper{QFile::encodeName(path).toStdString(), style->second, colour.value_or(qRgb(0, 0, 0))};
}

// The file Plasma keeps its desktops' wallpapers in, watched with its
// folder: Plasma replaces it whole (a new file renamed over it), which ends
// a watch of the file alone.
struct PlasmaDesktop::Watch {
    QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc");
    QFileSystemWatcher watcher;
    std::unique_ptr<BusSignal> shell;
    QString seen;  // the file's identity when last looked at

    QString identity() const
    {
        const QFileInfo info(file);
        if (!info.exists())
            return {};
        return QString::number(info.lastModified().toMSecsSinceEpoch()) + u' ' + QString::number(info.size()) +
               u' ' + QString::number(info.metadataChangeTime().toMSecsSinceEpoch());
    }
};

PlasmaDesktop::~PlasmaDesktop() = default;

void PlasmaDesktop::watchUsersWallpaper(std::function<void()> changed)
{
    watch_ = std::make_unique<Watch>();
    Watch& watch = *watch_;
    watch.watcher.addPath(QFileInfo(watch.file).absolutePath());
    if (QFileInfo::exists(watch.file))
        watch.watcher.addPath(watch.file);
    watch.seen = watch.identity();
    // Another file of the folder changing is no change of the wallpaper's.
    const auto look = [&watch, changed] {
        if (QFileInfo::exists(watch.file) && !watch.watcher.files().contains(watch.file))
            watch.watcher.addPath(watch.file);
        const QString now = watch.identity();
        if (now != watch.seen) {
            watch.seen = now;
            changed();
        }
    };
    QObject::connect(&watch.watcher, &QFileSystemWatcher::directoryChanged, look);
    QObject::connect(&watch.watcher, &QFileSystemWatcher::fileChanged, look);
    // Plasma 6 says so itself, before it writes the file; Plasma 5 has no such signal.
    watch.shell = std::make_unique<BusSignal>(bus_, QString(), kShell.path, kShell.interface,
                                              QStringLiteral("wallpaperChanged"),
                                              [changed](const QDBusMessage&) { changed(); });
}

bool PlasmaDesktop::canRestore(const std::string& wallpaper)
{
    const QJsonObject saved = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object();
    const int version = saved[QStringLiteral("plasma")].toInt();
    const QJsonArray wallpapers = saved[QStringLiteral("wallpapers")].toArray();
    if ((version != kPlasma5 && version != kPlasma6) || wallpapers.isEmpty())
        return false;
    return std::all_of(wallpapers.begin(), wallpapers.end(), [](const QJsonValue& entry) {
        return !entry[QStringLiteral("plugin")].toString().isEmpty() && entry[QStringLiteral("params")].isObject();
    });
}

void PlasmaDesktop::restore(const std::string& wallpaper)
{
    const QJsonObject saved = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object();
    const QJsonArray wallpapers = withUsersChoice(saved[QStringLiteral("wallpapers")].toArray());
    chosen_.clear();
    chosenFillMode_.clear();
    const int version = saved[QStringLiteral("plasma")].toInt();
    if (version == kPlasma6) {
        for (qsizetype screen = 0; screen < wallpapers.size(); ++screen) {
            const QJsonObject entry = wallpapers[screen].toObject();
            const QString plugin = entry[QStringLiteral("plugin")].toString();
            if (plugin.isEmpty())
                continue;
            QVariantMap params = ParamsFromJson(entry[QStringLiteral("params")].toObject());
            const QVariantMap image = ParamsFromJson(ImageKeysBefore(entry));
            if (plugin == kImagePlugin) {
                // As on Plasma 5, the plugin's own parameters have the last word.
                for (auto key = image.cbegin(); key != image.cend(); ++key)
                    if (!params.contains(key.key()))
                        params.insert(key.key(), key.value());
            } else
                SetWallpaper(bus_, kImagePlugin, image, uint(screen));
            SetWallpaper(bus_, plugin, params, uint(screen));
        }
    } else if (version == kPlasma5 && !wallpapers.isEmpty()) {
        QJsonArray record;
        for (const QJsonValue& screenWallpaper : wallpapers) {
            QJsonObject entry = screenWallpaper.toObject();
            entry.insert(QStringLiteral("image"), ImageKeysBefore(entry));
            record.append(entry);
        }
        // The record travels as one JSON string literal, parsed inside the
        // script. The image plugin's keys go back first, so that where it is
        // the user's plugin its own parameters have the last word.
        const QString text = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
        EvaluateScript(bus_, QStringLiteral(
            "var ds = desktops(); var w = JSON.parse(%1);"
            "for (var i = 0; i < ds.length && i < w.length; i++) {"
            " var d = ds[i];"
            " d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
            " for (var k in w[i].image) d.writeConfig(k, w[i].image[k]);"
            " d.wallpaperPlugin = w[i].plugin;"
            " d.currentConfigGroup = ['Wallpaper', w[i].plugin, 'General'];"
            " for (var k in w[i].params) d.writeConfig(k, w[i].params[k]);"
            "}").arg(JsonStringLiteral(text)));
    }
    pieces_.remove();
}

}  // namespace kuvelo
