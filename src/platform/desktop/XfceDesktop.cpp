#include "platform/desktop/XfceDesktop.h"

#include "platform/Codepage.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QVariantMap>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "platform/desktop/DBusCall.h"
#include "platform/desktop/ScreenPieces.h"

namespace kuvelo {

namespace {

const DBusObject kXfconf{QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                         QStringLiteral("org.xfce.Xfconf")};
const QString kChannel = QStringLiteral("xfce4-desktop");
const QString kBackdrop = QStringLiteral("/backdrop");
const QString kLastImage = QStringLiteral("/last-image");
const QString kPropertiesKey = QStringLiteral("last-image");
const QString kStylesKey = QStringLiteral("style");
const QString kFallbackMonitor = QStringLiteral("0");

QDBusMessage Call(const QDBusConnection& bus, const QString& method, const QVariantList& arguments)
{
    return CallMethod(bus, kXfconf, method, arguments);
}

// Every property under /backdrop with its value; nullopt when xfconf does
// not answer at all (a channel without /backdrop yet answers with an error too).
std::optional<QVariantMap> Backdrops(const QDBusConnection& bus)
{
    const QDBusMessage reply = Call(bus, QStringLiteral("GetAllProperties"), {kChannel, kBackdrop});
    if (Failed(reply)) {
        if (reply.errorName().startsWith(QLatin1String("org.xfce.Xfconf.Error")))
            return QVariantMap();
        return std::nullopt;
    }
    return FirstArgumentMap(reply);
}

QStringList ApplicationScreens()
{
    QStringList names;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* screen : QGuiApplication::screens())
            names << screen->name();
    return names;
}

// The last-image properties install sets: every one there is, or where there
// is none yet, one for the first workspace of each monitor.
QStringList ImageProperties(const QVariantMap& backdrops, const std::function<QStringList()>& monitors)
{
    QStringList properties;
    for (auto it = backdrops.cbegin(); it != backdrops.cend(); ++it)
        if (it.key().endsWith(kLastImage))
            properties << it.key();
    if (properties.isEmpty()) {
        QStringList names = monitors();
        if (names.isEmpty())
            names << kFallbackMonitor;
        for (const QString& monitor : names)
            properties << kBackdrop + QStringLiteral("/screen0/monitor") + monitor + QStringLiteral("/workspace0") +
                              kLastImage;
    }
    return properties;
}

// The style properties beside a last-image property, with their values while
// the clock is up (xfdesktop: image style 1 is centred, colour style 0 solid).
struct StyleProperty {
    QString property;
    int clock;
};
std::vector<StyleProperty> StylesBeside(const QString& imageProperty)
{
    const QString backdrop = imageProperty.chopped(kLastImage.size());
    return {{backdrop + QStringLiteral("/image-style"), 1}, {backdrop + QStringLiteral("/color-style"), 0}};
}

// xfdesktop's image styles, by their numbers.
std::optional<WallpaperStyle> StyleOf(int imageStyle)
{
    switch (imageStyle) {
    case 0: return WallpaperStyle::None;
    case 1: return WallpaperStyle::Centred;
    case 2: return WallpaperStyle::Tiled;
    case 3: return WallpaperStyle::Stretched;
    case 4: return WallpaperStyle::Scaled;
    case 5: return WallpaperStyle::Zoom;
    case 6: return WallpaperStyle::Spanned;
    default: return std::nullopt;
    }
}

// An "rgba1" colour: four doubles from 0 to 1.
std::optional<QRgb> ColourOf(const QVariant& value)
{
    QList<double> parts;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant item;
            argument >> item;
            parts << item.variant().toDouble();
        }
        argument.endArray();
    } else {
        for (const QVariant& item : value.toList())
            parts << item.toDouble();
    }
    if (parts.size() < 3)
        return std::nullopt;
    const auto channel = [&](int i) { return int(std::lround(std::clamp(parts[i], 0.0, 1.0) * 255)); };
    return qRgb(channel(0), channel(1), channel(2));
}

std::optional<QVariant> ValueIn(const QVariantMap& backdrops, const QString& property)
{
    const auto it = backdrops.constFind(property);
    return it == backdrops.cend() ? std::nullopt : std::optional<QVariant>(*it);
}

// A style as the record holds it: its D-Bus type with the number, so that it
// goes back with the type it had.
QJsonValue StyleToJson(const std::optional<QVariant>& value)
{
    if (!value)
        return QJsonValue::Null;
    switch (value->typeId()) {
    case QMetaType::Int:
        return QJsonObject{{QStringLiteral("i"), value->toInt()}};
    case QMetaType::UInt:
        return QJsonObject{{QStringLiteral("u"), static_cast<qint64>(value->toUInt())}};
    default:
        return QJsonValue::Undefined;  // not one xfdesktop writes: not recorded, never written back
    }
}

// nullopt for a record that says the property did not exist; no value at all
// (the outer nullopt) for a record that says nothing usable.
std::optional<std::optional<QVariant>> StyleFromJson(const QJsonValue& json)
{
    if (json.isNull())
        return std::optional<QVariant>();
    const QJsonObject typed = json.toObject();
    const QJsonValue number = typed.value(QStringLiteral("i")).isDouble() ? typed.value(QStringLiteral("i"))
                                                                          : typed.value(QStringLiteral("u"));
    if (typed.size() != 1 || !number.isDouble())
        return std::nullopt;
    const double n = number.toDouble();
    if (typed.contains(QStringLiteral("i")) && n >= INT32_MIN && n <= INT32_MAX && n == static_cast<int>(n))
        return std::optional<QVariant>(QVariant(static_cast<int>(n)));
    if (typed.contains(QStringLiteral("u")) && n >= 0 && n <= UINT32_MAX && n == static_cast<quint32>(n))
        return std::optional<QVariant>(QVariant(static_cast<uint>(n)));
    return std::nullopt;
}

std::optional<std::optional<QVariant>> ImageFromJson(const QJsonValue& json)
{
    if (json.isNull())
        return std::optional<QVariant>();
    if (json.isString())
        return std::optional<QVariant>(QVariant(json.toString()));
    return std::nullopt;
}

void SetProperty(const QDBusConnection& bus, const QString& property, const QVariant& value)
{
    const QDBusMessage reply =
        Call(bus, QStringLiteral("SetProperty"), {kChannel, property, QVariant::fromValue(QDBusVariant(value))});
    if (Failed(reply))
        qWarning("Kuvelo: xfconf refused %s: %s", qPrintable(property), qPrintable(reply.errorMessage()));
}

void ResetProperty(const QDBusConnection& bus, const QString& property)
{
    const QDBusMessage reply = Call(bus, QStringLiteral("ResetProperty"), {kChannel, property, false});
    if (Failed(reply))
        qWarning("Kuvelo: xfconf kept %s: %s", qPrintable(property), qPrintable(reply.errorMessage()));
}

}  // namespace

XfceDesktop::XfceDesktop(QDBusConnection bus, std::function<QStringList()> monitors)
    : bus_(std::move(bus)), monitors_(monitors ? std::move(monitors) : ApplicationScreens)
{
}

std::string XfceDesktop::currentWallpaper()
{
    const std::optional<QVariantMap> backdrops = Backdrops(bus_);
    if (!backdrops)
        return {};
    QJsonObject images;
    QJsonObject styles;
    for (const QString& image : ImageProperties(*backdrops, monitors_)) {
        const Value value = ValueIn(*backdrops, image);
        found_[image] = value;
        images.insert(image, value ? QJsonValue(value->toString()) : QJsonValue());
        for (const StyleProperty& style : StylesBeside(image)) {
            const Value found = ValueIn(*backdrops, style.property);
            const QJsonValue json = StyleToJson(found);
            if (json.isUndefined())
                continue;
            found_[style.property] = found;
            styles.insert(style.property, json);
        }
    }
    return QJsonDocument(QJsonObject{{kPropertiesKey, images}, {kStylesKey, styles}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

void XfceDesktop::install(const ClockPicture& clock)
{
    const std::string& bitmapFile = clock.file;
    // xfconf's strings are UTF-8: a path that is none would name another
    // file. Said at start; the backdrops are left alone.
    if (!IsValidUtf8(bitmapFile))
        return;
    const std::optional<QVariantMap> backdrops = Backdrops(bus_);
    if (!backdrops)
        return;
    // A property that no longer holds what the last minute wrote was set by
    // the user meanwhile: that is what comes back when the clock goes.
    for (const auto& [property, value] : wrote_) {
        const Value now = ValueIn(*backdrops, property);
        if (now != value)
            chosen_[property] = now;
    }
    const QStringList images = ImageProperties(*backdrops, monitors_);
    // A whole-screen picture of several monitors: each monitor's backdrops
    // get its own part, known by the monitor's name in the property (the
    // monitors are named in the order the picture has them). Where a name
    // is not known, the picture itself, centred.
    std::vector<QImage> pieces(1);
    std::map<QString, std::size_t> pieceOf;
    const QStringList names = clock.wholeScreen && clock.monitors.size() > 1 ? monitors_() : QStringList();
    if (!names.isEmpty() && names.size() == qsizetype(clock.monitors.size())) {
        pieces = ScreenPieces(clock, ClockPixels(clock), clock.monitors);
        for (qsizetype i = 0; i < names.size(); ++i)
            pieceOf[QStringLiteral("monitor") + names[i]] = std::size_t(i);
    }
    const std::vector<std::string> shown = pieces_.prepare(bitmapFile, pieces);
    const auto fileFor = [&](const QString& image) {
        const auto piece = pieceOf.find(image.section(u'/', 3, 3));
        return QVariant(QString::fromStdString(shown[piece == pieceOf.end() ? 0 : piece->second]));
    };
    // What a restore without a record of it puts back (a property this
    // install creates goes again).
    const auto remember = [&](const QString& property) {
        if (!found_.count(property))
            found_[property] = ValueIn(*backdrops, property);
    };
    for (const QString& image : images) {
        // The picture before its style: xfdesktop 4.18 can crash when a
        // backdrop changes while it still loads the previous picture, and
        // loading the user's picture in the new style would be that.
        remember(image);
        const QVariant file = fileFor(image);
        SetProperty(bus_, image, file);
        wrote_[image] = file;
        for (const StyleProperty& style : StylesBeside(image)) {
            remember(style.property);
            const QVariant value(style.clock);
            if (ValueIn(*backdrops, style.property) != value)
                SetProperty(bus_, style.property, value);
            wrote_[style.property] = value;
        }
    }
    pieces_.finish();
}

std::optional<UserWallpaper> XfceDesktop::usersWallpaper(const std::string& recorded)
{
    const std::optional<QVariantMap> backdrops = Backdrops(bus_);
    if (!backdrops)
        return std::nullopt;
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(recorded)).object();
    // What restore would give back: the value shown now where it is not
    // the clock's, else the user's choice meanwhile, the record, what was found.
    const auto users = [&](const QString& property, bool isStyle) -> Value {
        const Value now = ValueIn(*backdrops, property);
        const auto wrote = wrote_.find(property);
        if (wrote == wrote_.end() || now != wrote->second)
            return now;
        if (const auto chosen = chosen_.find(property); chosen != chosen_.end())
            return chosen->second;
        const QJsonValue json = record.value(isStyle ? kStylesKey : kPropertiesKey).toObject().value(property);
        if (const auto inRecord = isStyle ? StyleFromJson(json) : ImageFromJson(json); !json.isUndefined() && inRecord)
            return *inRecord;
        if (const auto found = found_.find(property); found != found_.end())
            return found->second;
        return std::nullopt;
    };
    const QStringList images = ImageProperties(*backdrops, monitors_);
    if (images.isEmpty())
        return std::nullopt;
    // The first monitor's first workspace stands for all.
    const QString image = images.constFirst();
    const Value picture = users(image, false);
    const std::vector<StyleProperty> styles = StylesBeside(image);
    const Value imageStyle = users(styles[0].property, true);
    const Value colourStyle = users(styles[1].property, true);
    // xfdesktop's defaults: zoomed, on a solid colour.
    const std::optional<WallpaperStyle> style = StyleOf(imageStyle ? imageStyle->toInt() : 5);
    if (!style || !picture)
        return std::nullopt;
    UserWallpaper wallpaper{picture->toString().toStdString(), *style, qRgb(0, 0, 0)};
    const bool colourShows = *style == WallpaperStyle::None || *style == WallpaperStyle::Centred ||
                             *style == WallpaperStyle::Scaled;
    const Value rgba = ValueIn(*backdrops, image.chopped(kLastImage.size()) + QStringLiteral("/rgba1"));
    const std::optional<QRgb> colour = rgba ? ColourOf(*rgba) : std::nullopt;
    if (colourShows && (!colour || (colourStyle && colourStyle->toInt() != 0)))
        return std::nullopt;  // a gradient, or a colour of xfdesktop's own
    if (colour)
        wallpaper.colour = *colour;
    if (*style == WallpaperStyle::None)
        wallpaper.picture.clear();
    return wallpaper;
}

void XfceDesktop::restore(const std::string& wallpaper)
{
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object();
    const QJsonObject images = record.value(kPropertiesKey).toObject();
    const QJsonObject styles = record.value(kStylesKey).toObject();
    const std::optional<QVariantMap> backdrops = Backdrops(bus_);
    if (backdrops) {
        // What install writes, and what a record from a run that ended
        // without its restore names.
        std::map<QString, std::optional<Value>> recorded;
        for (auto it = images.begin(); it != images.end(); ++it)
            recorded[it.key()] = ImageFromJson(*it);
        for (auto it = styles.begin(); it != styles.end(); ++it)
            recorded[it.key()] = StyleFromJson(*it);
        std::set<QString> properties;
        for (const auto& [property, value] : wrote_)
            properties.insert(property);
        for (const auto& [property, value] : recorded)
            properties.insert(property);
        for (const QString& property : properties) {
            const Value now = ValueIn(*backdrops, property);
            // Kuvelo's own value is what the clock wrote while it is up, and
            // otherwise what was found; anything else is the user's choice.
            const auto wrote = wrote_.find(property);
            const auto found = found_.find(property);
            if (wrote != wrote_.end() ? now != wrote->second : found != found_.end() && now != found->second)
                continue;
            Value target;
            const auto inRecord = recorded.find(property);
            if (const auto chosen = chosen_.find(property); chosen != chosen_.end())
                target = chosen->second;
            else if (inRecord != recorded.end() && inRecord->second)
                target = *inRecord->second;
            else if (found != found_.end())
                target = found->second;
            else
                continue;
            if (!target) {
                if (now)
                    ResetProperty(bus_, property);
            } else if (target != now) {
                SetProperty(bus_, property, *target);
            }
        }
        if (const std::optional<QVariantMap> after = Backdrops(bus_))
            for (const QString& property : properties)
                found_[property] = ValueIn(*after, property);
    }
    wrote_.clear();
    chosen_.clear();
    pieces_.remove();
}

}  // namespace kuvelo
