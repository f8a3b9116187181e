#include "platform/desktop/XfceDesktop.h"

#include "platform/desktop/DesktopJob.h"

#include "platform/Codepage.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantMap>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "platform/desktop/DBusCall.h"
#include "platform/desktop/DesktopIcons.h"
#include "platform/desktop/ScreenPieces.h"

namespace kuvelo {

namespace {

const DBusObject kXfconf{QStringLiteral("org.xfce.Xfconf"), QStringLiteral("/org/xfce/Xfconf"),
                         QStringLiteral("org.xfce.Xfconf")};
const QString kChannel = QStringLiteral("xfce4-desktop");
const QString kMonitorPrefix = QStringLiteral("/backdrop/screen0/monitor");
const QString kLastImage = QStringLiteral("/last-image");
const QString kPropertiesKey = QStringLiteral("last-image");
const QString kStylesKey = QStringLiteral("style");
const QString kFallbackMonitor = QStringLiteral("0");
// Written by xfdesktop 4.20 at every start, and by no earlier version.
const QString kMigrationVersion = QStringLiteral("/last-settings-migration-version");

// xfdesktop's colour styles; transparent shows black.
constexpr int kSolid = 0;
constexpr int kHorizontalGradient = 1;
constexpr int kVerticalGradient = 2;
constexpr int kTransparent = 3;

QDBusMessage Call(const QDBusConnection& bus, const QString& method, const QVariantList& arguments)
{
    return CallMethod(bus, kXfconf, method, arguments);
}

// Every property of the desktop's channel with its value; nullopt when
// xfconf does not answer at all. The whole channel, not /backdrop alone:
// the one property that tells xfdesktop 4.20 lies outside it.
std::optional<QVariantMap> Channel(const QDBusConnection& bus)
{
    const QDBusMessage reply = Call(bus, QStringLiteral("GetAllProperties"), {kChannel, QStringLiteral("/")});
    if (Failed(reply)) {
        if (reply.errorName().startsWith(QLatin1String("org.xfce.Xfconf.Error")))
            return QVariantMap();
        return std::nullopt;
    }
    return FirstArgumentMap(reply);
}

// Whether xfdesktop 4.20 or later draws the channel: with no colour style
// set it draws transparent (4.18: solid), and with no "rgba1" white.
bool DrawsLike420(const QVariantMap& channel)
{
    return channel.contains(kMigrationVersion);
}

QStringList ApplicationScreens()
{
    QStringList names;
    for (const ApplicationScreen& screen : DesktopJob::screens())
        names << screen.name;
    return names;
}

// The monitor a workspace's last-image property is of
// ("/backdrop/screen0/monitorHDMI-1/workspace0/last-image": "HDMI-1"); nullopt
// for any other property, such as the workspace-less ones of the numbered
// monitors a distribution's default profile may hold, which xfdesktop no
// longer draws.
std::optional<QString> MonitorOf(const QString& property)
{
    static const QRegularExpression kWorkspaceImage(QLatin1Char('^') + QRegularExpression::escape(kMonitorPrefix) +
                                                    QStringLiteral("([^/]+)/workspace[0-9]+") +
                                                    QRegularExpression::escape(kLastImage) + QLatin1Char('$'));
    const QRegularExpressionMatch match = kWorkspaceImage.match(property);
    return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
}

// The last-image properties install sets: those of every workspace of each
// connected monitor, by the names xfdesktop gives them (their RandR
// outputs), or the first workspace's where a monitor has none yet, in the
// monitors' order. A monitor not connected (an unplugged one, one only a
// default profile names) is left alone. Where no monitor is known, every
// workspace's there is.
QStringList ImageProperties(const QVariantMap& channel, const std::function<QStringList()>& monitors)
{
    std::map<QString, QStringList> ofMonitor;
    for (auto it = channel.cbegin(); it != channel.cend(); ++it)
        if (const std::optional<QString> monitor = MonitorOf(it.key()))
            ofMonitor[*monitor] << it.key();
    QStringList names = monitors();
    if (names.isEmpty()) {
        for (const auto& [monitor, properties] : ofMonitor)
            names << monitor;
        if (names.isEmpty())
            names << kFallbackMonitor;
    }
    QStringList properties;
    for (const QString& monitor : names) {
        const auto found = ofMonitor.find(monitor);
        if (found != ofMonitor.end())
            properties << found->second;
        else
            properties << kMonitorPrefix + monitor + QStringLiteral("/workspace0") + kLastImage;
    }
    return properties;
}

std::optional<QVariant> ValueIn(const QVariantMap& channel, const QString& property)
{
    const auto it = channel.constFind(property);
    return it == channel.cend() ? std::nullopt : std::optional<QVariant>(*it);
}

// The colour style xfdesktop draws for a value of the property (nullopt: not set).
int ColourStyleShown(const QVariantMap& channel, const std::optional<QVariant>& value)
{
    if (value)
        return value->toInt();
    return DrawsLike420(channel) ? kTransparent : kSolid;
}

// Whether the backdrop shows plain black around its picture: transparent on
// xfdesktop 4.20. 4.18 draws transparent unreliably, with pieces of what it
// showed before.
bool ShowsBlack(const QVariantMap& channel, const std::optional<QVariant>& colourStyle)
{
    return DrawsLike420(channel) && ColourStyleShown(channel, colourStyle) == kTransparent;
}

// The style properties beside a last-image property, with their values while
// the clock is up: the image centred (xfdesktop's style 1), on a solid field
// of the backdrop's colour, or on the black the backdrop shows already.
struct StyleProperty {
    QString property;
    int clock;
};
std::vector<StyleProperty> StylesBeside(const QString& imageProperty, const QVariantMap& channel)
{
    const QString backdrop = imageProperty.chopped(kLastImage.size());
    const QString colourStyle = backdrop + QStringLiteral("/color-style");
    const bool black = ShowsBlack(channel, ValueIn(channel, colourStyle));
    return {{backdrop + QStringLiteral("/image-style"), 1}, {colourStyle, black ? kTransparent : kSolid}};
}

// The icons xfdesktop shows over the backdrop, from the top-left corner down
// in columns: with file icons (its default), the desktop folder's files and
// the special icons shown (file system, home, trash); with icons of
// minimised windows, a column at most. The cell is xfdesktop 4.18's grid, as
// measured on its screen at the default icon size, in proportion to the
// icon size chosen.
void IconsShown(const QVariantMap& channel, UserWallpaper& wallpaper)
{
    constexpr int kNoIcons = 0, kWindowIcons = 1, kDefaultIconSize = 48;
    constexpr QSize kDefaultCell(110, 116);
    const QString prefix = QStringLiteral("/desktop-icons/");
    const int style = channel.value(prefix + QStringLiteral("style"), 2).toInt();
    if (style == kNoIcons)
        return;
    const int size = channel.value(prefix + QStringLiteral("icon-size"), kDefaultIconSize).toInt();
    wallpaper.iconCell = kDefaultCell * size / kDefaultIconSize;
    if (style == kWindowIcons) {
        wallpaper.icons = 1;
        return;
    }
    int icons = DesktopFolderEntries();
    for (const char* special : {"show-filesystem", "show-home", "show-trash"})
        icons += channel.value(prefix + QStringLiteral("file-icons/") + QLatin1String(special), true).toBool() ? 1 : 0;
    wallpaper.icons = icons;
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
    if (Failed(reply)) {
        qWarning("Kuvelo: xfconf refused %s: %s", qPrintable(property), qPrintable(reply.errorMessage()));
        DesktopJob::refused(property + QStringLiteral(": ") + reply.errorMessage());
    }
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
    const std::optional<QVariantMap> channel = Channel(bus_);
    if (!channel)
        return {};
    QJsonObject images;
    QJsonObject styles;
    for (const QString& image : ImageProperties(*channel, monitors_)) {
        const Value value = ValueIn(*channel, image);
        found_[image] = value;
        images.insert(image, value ? QJsonValue(value->toString()) : QJsonValue());
        for (const StyleProperty& style : StylesBeside(image, *channel)) {
            const Value found = ValueIn(*channel, style.property);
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
    const std::optional<QVariantMap> channel = Channel(bus_);
    if (!channel)
        return;
    // A property that no longer holds what the last minute wrote was set by
    // the user meanwhile: that is what comes back when the clock goes.
    for (const auto& [property, value] : wrote_) {
        const Value now = ValueIn(*channel, property);
        if (now != value)
            chosen_[property] = now;
    }
    const QStringList images = ImageProperties(*channel, monitors_);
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
            found_[property] = ValueIn(*channel, property);
    };
    for (const QString& image : images) {
        // The picture before its style: xfdesktop 4.18 can crash when a
        // backdrop changes while it still loads the previous picture, and
        // loading the user's picture in the new style would be that.
        remember(image);
        const QVariant file = fileFor(image);
        SetProperty(bus_, image, file);
        wrote_[image] = file;
        for (const StyleProperty& style : StylesBeside(image, *channel)) {
            remember(style.property);
            const QVariant value(style.clock);
            if (ValueIn(*channel, style.property) != value)
                SetProperty(bus_, style.property, value);
            wrote_[style.property] = value;
        }
    }
    pieces_.finish();
}

std::optional<UserWallpaper> XfceDesktop::usersWallpaper(const std::string& recorded)
{
    const std::optional<QVariantMap> channel = Channel(bus_);
    if (!channel)
        return std::nullopt;
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(recorded)).object();
    // What restore would give back: the value shown now where it is not
    // the clock's, else the user's choice meanwhile, the record, what was found.
    const auto users = [&](const QString& property, bool isStyle) -> Value {
        const Value now = ValueIn(*channel, property);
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
    const QStringList images = ImageProperties(*channel, monitors_);
    if (images.isEmpty())
        return std::nullopt;
    // The first monitor's first workspace stands for all.
    const QString image = images.constFirst();
    const Value picture = users(image, false);
    const std::vector<StyleProperty> styles = StylesBeside(image, *channel);
    const Value imageStyle = users(styles[0].property, true);
    const Value colourStyle = users(styles[1].property, true);
    // xfdesktop's default image style: zoomed.
    const std::optional<WallpaperStyle> style = StyleOf(imageStyle ? imageStyle->toInt() : 5);
    if (!style || !picture)
        return std::nullopt;
    const QString backdrop = image.chopped(kLastImage.size());
    const Value rgba = ValueIn(*channel, backdrop + QStringLiteral("/rgba1"));
    const Value rgbaEnd = ValueIn(*channel, backdrop + QStringLiteral("/rgba2"));
    std::optional<QRgb> colour;  // unknown: a colour of xfdesktop's own
    std::optional<QRgb> endColour;
    const int shown = ColourStyleShown(*channel, colourStyle);
    if (ShowsBlack(*channel, colourStyle))
        colour = qRgb(0, 0, 0);
    else if (shown == kSolid)
        colour = rgba ? ColourOf(*rgba) : DrawsLike420(*channel) ? std::optional(qRgb(255, 255, 255)) : std::nullopt;
    else if ((shown == kHorizontalGradient || shown == kVerticalGradient) && rgba && rgbaEnd) {
        const std::optional<QRgb> from = ColourOf(*rgba), to = ColourOf(*rgbaEnd);
        if (from && to) {
            colour = from;
            endColour = to;
        }
    }
    const bool colourShows = *style == WallpaperStyle::None || *style == WallpaperStyle::Centred ||
                             *style == WallpaperStyle::Scaled;
    if (colourShows && !colour)
        return std::nullopt;
    UserWallpaper wallpaper{picture->toString().toStdString(), *style, colour.value_or(qRgb(0, 0, 0))};
    IconsShown(*channel, wallpaper);
    if (colour && endColour) {
        wallpaper.shading = shown == kHorizontalGradient ? Shading::Horizontal : Shading::Vertical;
        wallpaper.endColour = *endColour;
    }
    if (*style == WallpaperStyle::None)
        wallpaper.picture.clear();
    return wallpaper;
}

void XfceDesktop::watchUsersWallpaper(std::function<void()> changed)
{
    const auto heard = [changed = std::move(changed)](const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() >= 2 && arguments[0].toString() == kChannel &&
            arguments[1].toString().startsWith(QLatin1String("/backdrop/")))
            changed();
    };
    // From any sender: a signal heard from another only reads the store
    // again, and a well-known name would have QtDBus ask for its owner.
    for (const char* name : {"PropertyChanged", "PropertyRemoved"})
        watched_.push_back(std::make_unique<BusSignal>(bus_, QString(), kXfconf.path, kXfconf.interface,
                                                       QString::fromLatin1(name), heard));
}

void XfceDesktop::restore(const std::string& wallpaper)
{
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper)).object();
    const QJsonObject images = record.value(kPropertiesKey).toObject();
    const QJsonObject styles = record.value(kStylesKey).toObject();
    const std::optional<QVariantMap> channel = Channel(bus_);
    if (channel) {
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
            const Value now = ValueIn(*channel, property);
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
        if (const std::optional<QVariantMap> after = Channel(bus_))
            for (const QString& property : properties)
                found_[property] = ValueIn(*after, property);
    }
    wrote_.clear();
    chosen_.clear();
    pieces_.remove();
}

}  // namespace kuvelo
