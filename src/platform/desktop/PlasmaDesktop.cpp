#include "platform/desktop/PlasmaDesktop.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QVariantMap>
#include <QtGlobal>

#include "platform/Codepage.h"
#include "platform/desktop/DBusCall.h"

namespace kuvelo {

namespace {

const DBusObject kShell{QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                        QStringLiteral("org.kde.PlasmaShell")};
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kImagePlugin = QStringLiteral("org.kde.image");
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
    if (Failed(reply))
        qWarning("Kuvelo: Plasma refused the wallpaper: %s", qPrintable(reply.errorMessage()));
}

void EvaluateScript(const QDBusConnection& bus, const QString& script)
{
    const QDBusMessage reply = Call(bus, QStringLiteral("evaluateScript"), {script});
    if (Failed(reply))
        qWarning("Kuvelo: Plasma refused the wallpaper script: %s", qPrintable(reply.errorMessage()));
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

PlasmaDesktop::PlasmaDesktop(QDBusConnection bus) : bus_(std::move(bus)) {}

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
        wallpapers.append(Wallpaper(plugin.isEmpty() ? kImagePlugin : plugin, QJsonObject::fromVariantMap(params)));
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
    if (shown_.installed())
        noteUsersChoice(bitmapFile.substr(0, bitmapFile.rfind('/') + 1));
    shown_.install(bitmapFile, [&](const std::string& shown) {
        const QString path = QString::fromStdString(shown);
        const QVariantMap params{{kImageKey, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)},
                                 {kFillModeKey, kCentred}};
        for (uint screen = 0; screen < kMaxScreens; ++screen) {
            const QDBusMessage reply =
                Call(bus_, QStringLiteral("setWallpaper"), SetWallpaperArguments(kImagePlugin, params, screen));
            if (!Failed(reply))
                continue;
            if (screen > 0 || reply.errorName() != kUnknownMethod)
                return;
            // Plasma 5 has no setWallpaper: every desktop through a script.
            EvaluateScript(bus_, QStringLiteral(
                "var ds = desktops();"
                "for (var i = 0; i < ds.length; i++) {"
                " var d = ds[i]; d.wallpaperPlugin = 'org.kde.image';"
                " d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                " d.writeConfig(\"Image\", %1); d.writeConfig('FillMode', %2);"
                "}").arg(JsonStringLiteral(path)).arg(kCentred));
            return;
        }
    });
}

void PlasmaDesktop::noteUsersChoice(const std::string& programDir)
{
    const QJsonArray now =
        QJsonDocument::fromJson(QByteArray::fromStdString(currentWallpaper())).object()[QStringLiteral("wallpapers")].toArray();
    for (qsizetype i = 0; i < now.size(); ++i) {
        const QJsonObject entry = now[i].toObject();
        const std::string params =
            QJsonDocument(entry[QStringLiteral("params")].toObject()).toJson(QJsonDocument::Compact).toStdString();
        if (entry[QStringLiteral("plugin")].toString() != kImagePlugin || !NamesClockBitmap(params, programDir))
            chosen_[i] = entry;
    }
}

QJsonArray PlasmaDesktop::withUsersChoice(QJsonArray wallpapers) const
{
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
        // Plasma 5's script reads every key back as text.
        const QJsonValue fillMode = params.value(kFillModeKey);
        const int fill = fillMode.isString() ? fillMode.toString().toInt() : fillMode.toInt();
        if (entry[QStringLiteral("plugin")].toString() == kImagePlugin && fill == kCentred)
            params.insert(kFillModeKey, image.value(kFillModeKey));
        entry.insert(QStringLiteral("params"), params);
        wallpapers[index] = entry;
    }
    return wallpapers;
}

void PlasmaDesktop::restore(const std::string& wallpaper)
{
    const QJsonObject text = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object();
    const QJsonArray wallpapers = withUsersChoice(text[QStringLiteral("wallpapers")].toArray());
    chosen_.clear();
    const int version = text[QStringLiteral("plasma")].toInt();
    if (version == kPlasma6) {
        for (qsizetype screen = 0; screen < wallpapers.size(); ++screen) {
            const QJsonObject entry = wallpapers[screen].toObject();
            const QString plugin = entry[QStringLiteral("plugin")].toString();
            QVariantMap params = entry[QStringLiteral("params")].toObject().toVariantMap();
            const QVariantMap image = ImageKeysBefore(entry).toVariantMap();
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
        for (const QJsonValue& wallpaper : wallpapers) {
            QJsonObject entry = wallpaper.toObject();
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
    shown_.remove();
}

}  // namespace kuvelo
