#include "platform/desktop/PlasmaDesktop.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QVariantMap>
#include <QtGlobal>

#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

namespace {

const QString kService = QStringLiteral("org.kde.plasmashell");
const QString kPath = QStringLiteral("/PlasmaShell");
const QString kInterface = QStringLiteral("org.kde.PlasmaShell");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kImagePlugin = QStringLiteral("org.kde.image");
const QString kPluginKey = QStringLiteral("wallpaperPlugin");  // how Plasma 6 names the plugin in wallpaper()
const QString kImageKey = QStringLiteral("Image");
constexpr int kCallTimeout = 5000;  // ms
// Screens are found by asking for them in turn until the shell refuses one;
// the bound keeps a shell that never refuses from holding us up.
constexpr uint kMaxScreens = 16;
constexpr int kPlasma6 = 6;
constexpr int kPlasma5 = 5;

// Every desktop's plugin and the keys of its configuration, as JSON.
const char* const kReadScript =
    "var ds = desktops(); var out = [];"
    "for (var i = 0; i < ds.length; i++) {"
    " var d = ds[i]; var p = d.wallpaperPlugin; var params = {};"
    " d.currentConfigGroup = ['Wallpaper', p, 'General'];"
    " var keys = d.configKeys;"
    " for (var k = 0; k < keys.length; k++) params[keys[k]] = d.readConfig(keys[k]);"
    " out.push({plugin: p, params: params});"
    "}"
    "print(JSON.stringify(out));";

QDBusMessage Call(const QDBusConnection& bus, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallTimeout);
}

bool Failed(const QDBusMessage& reply)
{
    return reply.type() != QDBusMessage::ReplyMessage;
}

QVariantMap ScreenWallpaper(const QDBusMessage& reply)
{
    if (reply.arguments().isEmpty())
        return {};
    const QVariant first = reply.arguments().constFirst();
    if (first.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(first.value<QDBusArgument>());
    return first.toMap();
}

QVariantList SetWallpaperArguments(const QString& plugin, const QVariantMap& params, uint screen)
{
    return {plugin, QVariant::fromValue(params), QVariant::fromValue(screen)};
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
        QVariantMap params = ScreenWallpaper(reply);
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
        for (const QJsonValue& desktop : printed.array())
            wallpapers.append(Wallpaper(desktop[QStringLiteral("plugin")].toString(),
                                        desktop[QStringLiteral("params")].toObject()));
    }
    if (wallpapers.isEmpty())
        return {};
    const QJsonObject text{{QStringLiteral("plasma"), version}, {QStringLiteral("wallpapers"), wallpapers}};
    return QJsonDocument(text).toJson(QJsonDocument::Compact).toStdString();
}

void PlasmaDesktop::install(const ClockPicture& clock)
{
    const std::string& bitmapFile = clock.file;
    lastBitmap_ = bitmapFile;
    InstallAlternating(bitmapFile, [&](const std::string& shown) {
        const QString path = QString::fromStdString(shown);
        const QVariantMap params{{kImageKey, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}};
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
                " d.writeConfig(\"Image\", %1);"
                "}").arg(JsonStringLiteral(path)));
            return;
        }
    });
}

void PlasmaDesktop::restore(const std::string& wallpaper)
{
    const QJsonObject text = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object();
    const QJsonArray wallpapers = text[QStringLiteral("wallpapers")].toArray();
    const int version = text[QStringLiteral("plasma")].toInt();
    if (version == kPlasma6) {
        for (qsizetype screen = 0; screen < wallpapers.size(); ++screen) {
            const QJsonObject entry = wallpapers[screen].toObject();
            const QDBusMessage reply = Call(bus_, QStringLiteral("setWallpaper"),
                SetWallpaperArguments(entry[QStringLiteral("plugin")].toString(),
                                      entry[QStringLiteral("params")].toObject().toVariantMap(), uint(screen)));
            if (Failed(reply))
                qWarning("Kuvelo: Plasma refused the wallpaper: %s", qPrintable(reply.errorMessage()));
        }
    } else if (version == kPlasma5 && !wallpapers.isEmpty()) {
        // The record travels as one JSON string literal, parsed inside the script.
        const QString record = QString::fromUtf8(QJsonDocument(wallpapers).toJson(QJsonDocument::Compact));
        EvaluateScript(bus_, QStringLiteral(
            "var ds = desktops(); var w = JSON.parse(%1);"
            "for (var i = 0; i < ds.length && i < w.length; i++) {"
            " var d = ds[i]; d.wallpaperPlugin = w[i].plugin;"
            " d.currentConfigGroup = ['Wallpaper', w[i].plugin, 'General'];"
            " for (var k in w[i].params) d.writeConfig(k, w[i].params[k]);"
            "}").arg(JsonStringLiteral(record)));
    }
    if (!lastBitmap_.empty())
        RemoveAlternates(lastBitmap_);
}

}  // namespace kuvelo
