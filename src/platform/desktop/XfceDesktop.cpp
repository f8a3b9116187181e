#include "platform/desktop/XfceDesktop.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QVariantMap>
#include <QtGlobal>

#include <optional>

#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

namespace {

const QString kService = QStringLiteral("org.xfce.Xfconf");
const QString kPath = QStringLiteral("/org/xfce/Xfconf");
const QString kInterface = QStringLiteral("org.xfce.Xfconf");
const QString kChannel = QStringLiteral("xfce4-desktop");
const QString kBackdrop = QStringLiteral("/backdrop");
const QString kLastImage = QStringLiteral("/last-image");
const QString kPropertiesKey = QStringLiteral("last-image");
const QString kFallbackMonitor = QStringLiteral("0");
constexpr int kCallTimeout = 5000;  // ms

QDBusMessage Call(const QDBusConnection& bus, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallTimeout);
}

// Every last-image property with its value; nullopt when xfconf does not
// answer at all (a channel without /backdrop yet answers with an error too).
std::optional<QVariantMap> LastImages(const QDBusConnection& bus)
{
    const QDBusMessage reply = Call(bus, QStringLiteral("GetAllProperties"), {kChannel, kBackdrop});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (reply.errorName().startsWith(QLatin1String("org.xfce.Xfconf.Error")))
            return QVariantMap();
        return std::nullopt;
    }
    QVariantMap all;
    if (!reply.arguments().isEmpty()) {
        const QVariant first = reply.arguments().constFirst();
        all = first.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(first.value<QDBusArgument>())
                                                : first.toMap();
    }
    QVariantMap images;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.key().endsWith(kLastImage))
            images.insert(it.key(), it.value());
    return images;
}

void SetProperty(const QDBusConnection& bus, const QString& property, const QString& value)
{
    const QDBusMessage reply = Call(bus, QStringLiteral("SetProperty"),
                                    {kChannel, property, QVariant::fromValue(QDBusVariant(value))});
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning("Kuvelo: xfconf refused %s: %s", qPrintable(property), qPrintable(reply.errorMessage()));
}

QStringList ApplicationScreens()
{
    QStringList names;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* screen : QGuiApplication::screens())
            names << screen->name();
    return names;
}

}  // namespace

XfceDesktop::XfceDesktop(QDBusConnection bus, std::function<QStringList()> monitors)
    : bus_(std::move(bus)), monitors_(monitors ? std::move(monitors) : ApplicationScreens)
{
}

std::string XfceDesktop::currentWallpaper()
{
    const std::optional<QVariantMap> images = LastImages(bus_);
    if (!images)
        return {};
    QJsonObject properties;
    for (auto it = images->cbegin(); it != images->cend(); ++it)
        properties.insert(it.key(), it.value().toString());
    return QJsonDocument(QJsonObject{{kPropertiesKey, properties}}).toJson(QJsonDocument::Compact).toStdString();
}

void XfceDesktop::install(const ClockPicture& clock)
{
    const std::string& bitmapFile = clock.file;
    const std::optional<QVariantMap> images = LastImages(bus_);
    if (!images)
        return;
    QStringList properties = images->keys();
    if (properties.isEmpty()) {
        QStringList monitors = monitors_();
        if (monitors.isEmpty())
            monitors << kFallbackMonitor;
        for (const QString& monitor : monitors) {
            const QString property = kBackdrop + QStringLiteral("/screen0/monitor") + monitor +
                                     QStringLiteral("/workspace0") + kLastImage;
            properties << property;
            created_.insert(property);
        }
    }
    lastBitmap_ = bitmapFile;
    InstallAlternating(bitmapFile, [&](const std::string& shown) {
        for (const QString& property : properties)
            SetProperty(bus_, property, QString::fromStdString(shown));
    });
}

void XfceDesktop::restore(const std::string& wallpaper)
{
    const QJsonObject record =
        QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object()[kPropertiesKey].toObject();
    for (auto it = record.begin(); it != record.end(); ++it)
        SetProperty(bus_, it.key(), it.value().toString());
    for (const QString& property : created_) {
        if (record.contains(property))
            continue;
        const QDBusMessage reply = Call(bus_, QStringLiteral("ResetProperty"), {kChannel, property, false});
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("Kuvelo: xfconf kept %s: %s", qPrintable(property), qPrintable(reply.errorMessage()));
    }
    created_.clear();
    if (!lastBitmap_.empty())
        RemoveAlternates(lastBitmap_);
}

}  // namespace kuvelo
