// GIO first: Qt defines "signals" as a keyword, which GIO's headers use as a name.
#include <gio/gio.h>

#include "platform/desktop/GSettingsDesktop.h"
#include "platform/Codepage.h"

#include "platform/RegularFile.h"
#include "platform/desktop/DesktopIcons.h"

#include <QByteArray>
#include <QColor>
#include <QXmlStreamReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>


namespace kuvelo {

namespace {

// GIO is loaded only when a GSettings desktop is used: linked in, it and
// what it pulls in (GObject, libmount, libselinux, libblkid, libffi) cost
// every Kuvelo over a megabyte resident, on any desktop.
#define KUVELO_GIO_FUNCTIONS(X) \
    X(g_object_unref) \
    X(g_settings_apply) \
    X(g_settings_get_boolean) \
    X(g_settings_delay) \
    X(g_settings_get_user_value) \
    X(g_settings_new_full) \
    X(g_settings_reset) \
    X(g_settings_schema_get_key) \
    X(g_settings_schema_key_get_default_value) \
    X(g_settings_schema_has_key) \
    X(g_settings_schema_key_get_value_type) \
    X(g_settings_schema_key_range_check) \
    X(g_settings_schema_key_unref) \
    X(g_settings_schema_source_get_default) \
    X(g_settings_schema_source_lookup) \
    X(g_settings_schema_unref) \
    X(g_settings_set_string) \
    X(g_settings_sync) \
    X(g_signal_connect_data) \
    X(g_signal_handler_disconnect) \
    X(g_variant_get_string) \
    X(g_variant_is_of_type) \
    X(g_variant_new_string) \
    X(g_variant_ref_sink) \
    X(g_variant_unref)

struct GioFunctions {
#define KUVELO_GIO_POINTER(name) decltype(&::name) name = nullptr;
    KUVELO_GIO_FUNCTIONS(KUVELO_GIO_POINTER)
#undef KUVELO_GIO_POINTER
};

// The functions, or null where the library or one of them is missing.
const GioFunctions* LoadGio()
{
    static const GioFunctions* const loaded = []() -> const GioFunctions* {
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qWarning("Kuvelo: cannot load GIO (%s)", dlerror());
            return nullptr;
        }
        static GioFunctions functions;
        bool complete = true;
#define KUVELO_GIO_RESOLVE(name)                                                    \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    complete = complete && functions.name != nullptr;
        KUVELO_GIO_FUNCTIONS(KUVELO_GIO_RESOLVE)
#undef KUVELO_GIO_RESOLVE
        if (!complete) {
            qWarning("Kuvelo: GIO lacks a function Kuvelo needs");
            return nullptr;
        }
        return &functions;  // the library stays loaded for good
    }();
    return loaded;
}

// Only after Open() found GIO loaded.
const GioFunctions& Gio()
{
    return *LoadGio();
}

struct FamilyKeys {
    const char* schema;
    std::vector<const char*> keys;  // every key that names the wallpaper
    bool uri;                       // the keys hold file URIs, not plain paths
};

FamilyKeys KeysOf(GSettingsDesktop::Family family)
{
    switch (family) {
    case GSettingsDesktop::Family::Gnome:
        // The shell shows the dark key in dark mode; older schemas lack it.
        return {"org.gnome.desktop.background", {"picture-uri", "picture-uri-dark"}, true};
    case GSettingsDesktop::Family::Cinnamon:
        return {"org.cinnamon.desktop.background", {"picture-uri"}, true};
    case GSettingsDesktop::Family::Mate:
        return {"org.mate.background", {"picture-filename"}, false};
    }
    return {"", {}, false};
}

// The same names in all three schemas.
struct StyleKey {
    const char* key;
    const char* clock;  // the value while the clock is up
};
const StyleKey kStyleKeys[] = {{"picture-options", "centered"}, {"color-shading-type", "solid"}};
// A whole-screen picture is shown once over the bounding box of the monitors:
// both caja and gnome-shell zoom a spanned picture over it, 1:1 at its size,
// where they centre any other style's on each monitor.
const char* const kWholeScreenStyle = "spanned";
const char* const kOptionsKey = "picture-options";
// Recorded with the rest, never written: the clock shows on the user's colour.
const char* const kColourKey = "primary-color";

struct SchemaDeleter {
    void operator()(GSettingsSchema* schema) const { Gio().g_settings_schema_unref(schema); }
};
struct SettingsDeleter {
    void operator()(GSettings* settings) const { Gio().g_object_unref(settings); }
};

// The schema's settings with those of its keys that Kuvelo writes and
// records; no settings when the schema is not installed (g_settings_new
// would abort on it).
struct Store {
    std::unique_ptr<GSettingsSchema, SchemaDeleter> schema;
    std::unique_ptr<GSettings, SettingsDeleter> settings;
    std::vector<const char*> pictureKeys;
    std::vector<StyleKey> styleKeys;
    std::vector<const char*> recorded;  // all of them and the colour

    explicit operator bool() const { return settings != nullptr; }

    // Whether value is one the key can hold (an enum's nick, say).
    bool accepts(const char* key, const std::string& value) const
    {
        GSettingsSchemaKey* schemaKey = Gio().g_settings_schema_get_key(schema.get(), key);
        GVariant* variant = Gio().g_variant_ref_sink(Gio().g_variant_new_string(value.c_str()));
        const bool fits = Gio().g_variant_is_of_type(variant, Gio().g_settings_schema_key_get_value_type(schemaKey)) &&
                          Gio().g_settings_schema_key_range_check(schemaKey, variant);
        Gio().g_variant_unref(variant);
        Gio().g_settings_schema_key_unref(schemaKey);
        return fits;
    }
};

Store Open(const FamilyKeys& family)
{
    Store store;
    if (!LoadGio())
        return store;
    GSettingsSchemaSource* source = Gio().g_settings_schema_source_get_default();
    if (!source)
        return store;
    store.schema.reset(Gio().g_settings_schema_source_lookup(source, family.schema, TRUE));
    if (!store.schema)
        return store;
    const auto has = [&](const char* key) { return Gio().g_settings_schema_has_key(store.schema.get(), key); };
    for (const char* key : family.keys)
        if (has(key))
            store.pictureKeys.push_back(key);
    for (const StyleKey& style : kStyleKeys)
        if (has(style.key))
            store.styleKeys.push_back(style);
    store.recorded = store.pictureKeys;
    for (const StyleKey& style : store.styleKeys)
        store.recorded.push_back(style.key);
    if (has(kColourKey))
        store.recorded.push_back(kColourKey);
    store.settings.reset(Gio().g_settings_new_full(store.schema.get(), nullptr, nullptr));
    return store;
}

// The value a key takes where the user has none of their own.
std::string DefaultOf(const Store& store, const char* key)
{
    GSettingsSchemaKey* schemaKey = Gio().g_settings_schema_get_key(store.schema.get(), key);
    GVariant* value = Gio().g_settings_schema_key_get_default_value(schemaKey);
    std::string text;
    if (value && Gio().g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        text = Gio().g_variant_get_string(value, nullptr);
    if (value)
        Gio().g_variant_unref(value);
    Gio().g_settings_schema_key_unref(schemaKey);
    return text;
}

std::optional<std::string> UserValueOf(GSettings* settings, const char* key)
{
    GVariant* user = Gio().g_settings_get_user_value(settings, key);
    std::optional<std::string> value;
    if (user && Gio().g_variant_is_of_type(user, G_VARIANT_TYPE_STRING))
        value = Gio().g_variant_get_string(user, nullptr);
    if (user)
        Gio().g_variant_unref(user);
    return value;
}

// A file URI from the path's bytes, so that a folder named in another
// encoding is named exactly; the separators and sub-delimiters stay as
// they are, as in any file URI.
QByteArray FileUri(const std::string& path)
{
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/!$&'()*+,;=:@");
}

// Whether GNOME shows its dark wallpaper key now: the interface prefers dark.
bool PrefersDark()
{
    const Store store = Open({"org.gnome.desktop.interface", {}, false});
    const char* const key = "color-scheme";
    if (!store || !Gio().g_settings_schema_has_key(store.schema.get(), key))
        return false;
    const std::optional<std::string> value = UserValueOf(store.settings.get(), key);
    return (value ? *value : DefaultOf(store, key)) == "prefer-dark";
}

// Whether a path names the clock bitmap or one of its alternate names.
bool NamesClockFile(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    return name == "Kuvelo.bmp" || name == "Kuvelo-a.bmp" || name == "Kuvelo-b.bmp";
}

// A slideshow's <file> holds a path, or <size> elements each holding one.
std::string FileText(QXmlStreamReader& xml)
{
    std::string path;
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement() && (xml.name() == u"file" || xml.name() == u"from" || xml.name() == u"to"))
            break;
        if (xml.isCharacters() && !xml.isWhitespace() && path.empty())
            path = xml.text().toString().trimmed().toStdString();
    }
    return path;
}

}  // namespace

WallpaperStyle StyleNamed(const std::string& nick)
{
    static const std::pair<const char*, WallpaperStyle> nicks[] = {
        {"none", WallpaperStyle::None},           {"wallpaper", WallpaperStyle::Tiled},
        {"centered", WallpaperStyle::Centred},    {"scaled", WallpaperStyle::Scaled},
        {"stretched", WallpaperStyle::Stretched}, {"zoom", WallpaperStyle::Zoom},
        {"spanned", WallpaperStyle::Spanned}};
    for (const auto& [n, style] : nicks)
        if (nick == n)
            return style;
    return WallpaperStyle::Zoom;
}

std::string SlideshowPictureNow(const std::string& xmlFile, const QDateTime& now)
{
    constexpr int64_t kMaxSlideshowBytes = 1024 * 1024;
    std::string text;
    if (ReadRegularFilePrefix(xmlFile, kMaxSlideshowBytes, text) != ReadStatus::Read)
        return {};
    struct Slide {
        double seconds;
        std::string picture;
    };
    std::vector<Slide> slides;
    int start[6] = {2000, 1, 1, 0, 0, 0};
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    double duration = 0;
    std::string picture;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            static const char16_t* const parts[] = {u"year", u"month", u"day", u"hour", u"minute", u"second"};
            for (int i = 0; i < 6; ++i)
                if (xml.name() == parts[i])
                    start[i] = xml.readElementText().trimmed().toInt();
            if (xml.name() == u"static" || xml.name() == u"transition") {
                duration = 0;
                picture.clear();
            } else if (xml.name() == u"duration") {
                duration = xml.readElementText().trimmed().toDouble();
            } else if (xml.name() == u"file" || (xml.name() == u"from" && picture.empty())) {
                picture = FileText(xml);
            }
        } else if (xml.isEndElement() && (xml.name() == u"static" || xml.name() == u"transition")) {
            if (duration > 0 && !picture.empty())
                slides.push_back({duration, picture});
        }
    }
    if (xml.hasError() || slides.empty())
        return {};
    double whole = 0;
    for (const Slide& slide : slides)
        whole += slide.seconds;
    const QDateTime from(QDate(start[0], start[1], start[2]), QTime(start[3], start[4], start[5]));
    double at = from.isValid() ? double(from.secsTo(now)) : 0;
    at = at < 0 ? 0 : std::fmod(at, whole);
    for (const Slide& slide : slides) {
        if (at < slide.seconds)
            return slide.picture;
        at -= slide.seconds;
    }
    return slides.back().picture;
}

GSettingsDesktop::GSettingsDesktop(Family family) : family_(family) {}

std::string GSettingsDesktop::currentWallpaper()
{
    const Store store = Open(KeysOf(family_));
    if (!store)
        return {};
    QJsonObject values;
    for (const char* key : store.recorded) {
        const UserValue value = UserValueOf(store.settings.get(), key);
        found_[key] = value;
        values.insert(QString::fromUtf8(key), value ? QJsonValue(QString::fromStdString(*value)) : QJsonValue());
    }
    return QJsonDocument(values).toJson(QJsonDocument::Compact).toStdString();
}

void GSettingsDesktop::install(const ClockPicture& clock)
{
    const std::string& bitmapFile = clock.file;
    const FamilyKeys family = KeysOf(family_);
    const Store store = Open(family);
    if (!store)
        return;
    GSettings* settings = store.settings.get();
    // A key that no longer holds what the last minute wrote was set by the
    // user meanwhile: that is what comes back when the clock goes.
    for (const auto& [key, value] : wrote_) {
        const UserValue now = UserValueOf(settings, key.c_str());
        if (now != value)
            chosen_[key] = now;
    }
    // A plain path is a string of the schema's, which must be UTF-8: said at
    // start, and the keys are left alone.
    if (!family.uri && !IsValidUtf8(bitmapFile))
        return;
    shown_.install(bitmapFile, [&](const std::string& shown) {
        const QByteArray value = family.uri ? FileUri(shown) : QByteArray::fromStdString(shown);
        // One change, so the desktop never draws the clock in the user's style.
        Gio().g_settings_delay(settings);
        for (const char* key : store.pictureKeys) {
            Gio().g_settings_set_string(settings, key, value.constData());
            wrote_[key] = value.toStdString();
        }
        for (const StyleKey& style : store.styleKeys) {
            const bool spanned = clock.wholeScreen && std::string_view(style.key) == kOptionsKey &&
                                 store.accepts(style.key, kWholeScreenStyle);
            const char* const option = spanned ? kWholeScreenStyle : style.clock;
            // The store tells the desktop of every key written, changed or
            // not, and a desktop told of a new style draws its picture again.
            if (UserValueOf(settings, style.key) != option)
                Gio().g_settings_set_string(settings, style.key, option);
            wrote_[style.key] = option;
        }
        Gio().g_settings_apply(settings);
        // The value must reach the store before the old name goes.
        Gio().g_settings_sync();
    });
}

void GSettingsDesktop::restore(const std::string& wallpaper)
{
    const Store store = Open(KeysOf(family_));
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper));
    if (store && document.isObject()) {
        GSettings* settings = store.settings.get();
        const QJsonObject record = document.object();
        std::vector<const char*> written = store.pictureKeys;
        for (const StyleKey& style : store.styleKeys)
            written.push_back(style.key);
        for (const char* key : written) {
            const UserValue now = UserValueOf(settings, key);
            // Kuvelo's own value is what the clock wrote while it is up, and
            // otherwise what was found; anything else is the user's choice.
            const auto wrote = wrote_.find(key);
            const auto found = found_.find(key);
            if (wrote != wrote_.end() ? now != wrote->second : found != found_.end() && now != found->second)
                continue;
            // The user's choice meanwhile, else the record, else (a record
            // without the key, or with a value the key cannot hold) the value
            // found at start.
            UserValue target;
            const QJsonValue recorded = record.value(QString::fromUtf8(key));
            if (const auto chosen = chosen_.find(key); chosen != chosen_.end())
                target = chosen->second;
            else if (recorded.isString() && store.accepts(key, recorded.toString().toStdString()))
                target = recorded.toString().toStdString();
            else if (recorded.isNull())
                target = std::nullopt;
            else if (found != found_.end())
                target = found->second;
            else
                continue;
            // Unchanged keys are not written: the desktop would redraw for nothing.
            if (target == now)
                continue;
            if (!target)
                Gio().g_settings_reset(settings, key);
            else if (store.accepts(key, *target))
                Gio().g_settings_set_string(settings, key, target->c_str());
        }
        Gio().g_settings_sync();
        for (const char* key : store.recorded)
            found_[key] = UserValueOf(settings, key);
    }
    wrote_.clear();
    chosen_.clear();
    shown_.remove();
}

namespace {

// The settings kept open while the backend lives, their "changed" signal
// delivered in the thread's own main context: the one the backend was
// made on, whose event loop is GLib's.
struct Watch {
    Store store;
    std::function<void()> changed;
    gulong handler = 0;

    ~Watch()
    {
        if (handler)
            Gio().g_signal_handler_disconnect(store.settings.get(), handler);
    }
};

// The keys that make the user's wallpaper: every one restore() puts back
// and the colour a gradient ends in.
bool Shows(const char* key)
{
    static const char* const kKeys[] = {"picture-uri", "picture-uri-dark", "picture-filename", "picture-options",
                                        "primary-color", "secondary-color", "color-shading-type"};
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return std::string_view(k) == key; });
}

void OnChanged(GSettings*, const char* key, gpointer data)
{
    if (key && Shows(key))
        static_cast<Watch*>(data)->changed();
}

}  // namespace

namespace {

// The icons caja shows over MATE's background, from the top-left corner down
// in columns: the desktop folder's files and caja's own icons shown. The cell
// is caja 1.26's grid at its standard zoom, as measured on its screen.
void CajaIcons(const Store& background, UserWallpaper& wallpaper)
{
    const char* const shownKey = "show-desktop-icons";
    if (!Gio().g_settings_schema_has_key(background.schema.get(), shownKey) ||
        !Gio().g_settings_get_boolean(background.settings.get(), shownKey))
        return;
    int icons = DesktopFolderEntries();
    const Store caja = Open({"org.mate.caja.desktop", {}, false});
    for (const char* key : {"computer-icon-visible", "home-icon-visible", "trash-icon-visible", "network-icon-visible"}) {
        // Where caja's schema is missing, its defaults: all but the network.
        const bool shown = caja && Gio().g_settings_schema_has_key(caja.schema.get(), key)
                               ? Gio().g_settings_get_boolean(caja.settings.get(), key)
                               : std::string_view(key) != "network-icon-visible";
        icons += shown ? 1 : 0;
    }
    wallpaper.icons = icons;
    wallpaper.iconCell = QSize(160, 80);
}

}  // namespace

void GSettingsDesktop::watchUsersWallpaper(std::function<void()> changed)
{
    auto watch = std::make_shared<Watch>();
    watch->store = Open(KeysOf(family_));
    if (!watch->store)
        return;
    watch->changed = std::move(changed);
    watch->handler = Gio().g_signal_connect_data(watch->store.settings.get(), "changed", G_CALLBACK(OnChanged),
                                                 watch.get(), nullptr, GConnectFlags(0));
    watch_ = std::move(watch);
}

std::optional<UserWallpaper> GSettingsDesktop::usersWallpaper(const std::string& recorded)
{
    const Store store = Open(KeysOf(family_));
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(recorded));
    if (!store || !document.isObject() || store.pictureKeys.empty())
        return std::nullopt;
    const QJsonObject record = document.object();
    const auto has = [&](const char* key) {
        return std::find_if(store.recorded.begin(), store.recorded.end(),
                            [&](const char* k) { return std::string_view(k) == key; }) != store.recorded.end();
    };
    // As restore() would choose it: a value the user set since Kuvelo last
    // wrote the key, else the record, else what was found at start.
    const auto valueOf = [&](const char* key) -> std::string {
        const UserValue now = UserValueOf(store.settings.get(), key);
        UserValue target;
        const auto wrote = wrote_.find(key);
        const auto chosen = chosen_.find(key);
        const QJsonValue kept = record.value(QString::fromUtf8(key));
        if (wrote == wrote_.end() || now != wrote->second)
            target = now;  // the clock is not up, or the user has just chosen
        else if (chosen != chosen_.end())
            target = chosen->second;
        else if (kept.isString())
            target = kept.toString().toStdString();
        else if (!kept.isNull() && found_.count(key))
            target = found_.at(key);
        return target ? *target : DefaultOf(store, key);
    };
    const FamilyKeys family = KeysOf(family_);
    const char* pictureKey = store.pictureKeys.front();
    if (family_ == Family::Gnome && has("picture-uri-dark") && PrefersDark())
        pictureKey = "picture-uri-dark";
    const std::string value = valueOf(pictureKey);
    std::string picture =
        family.uri ? QUrl::fromEncoded(QByteArray::fromStdString(value)).toLocalFile().toStdString() : value;
    if (NamesClockFile(picture))
        return std::nullopt;  // Kuvelo's own clock is no wallpaper of the user's
    if (QString::fromStdString(picture).endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        picture = SlideshowPictureNow(picture, QDateTime::currentDateTime());
    UserWallpaper wallpaper{picture, WallpaperStyle::Zoom, qRgb(0, 0, 0)};
    if (has(kOptionsKey))
        wallpaper.style = StyleNamed(valueOf(kOptionsKey));
    if (has(kColourKey)) {
        const QColor colour(QString::fromStdString(valueOf(kColourKey)));
        if (colour.isValid())
            wallpaper.colour = colour.rgb();
    }
    // The gradient the shading draws where the colour shows, to the
    // secondary colour.
    const char* const shadingKey = "color-shading-type";
    const char* const endKey = "secondary-color";
    if (has(shadingKey) && Gio().g_settings_schema_has_key(store.schema.get(), endKey)) {
        // GNOME's nicks, and MATE's with "-gradient" after them.
        std::string shading = valueOf(shadingKey);
        if (shading.ends_with("-gradient"))
            shading.resize(shading.size() - std::strlen("-gradient"));
        const QColor end(QString::fromStdString(valueOf(endKey)));
        if (end.isValid() && (shading == "horizontal" || shading == "vertical")) {
            wallpaper.shading = shading == "horizontal" ? Shading::Horizontal : Shading::Vertical;
            wallpaper.endColour = end.rgb();
        }
    }
    if (family_ == Family::Mate)
        CajaIcons(store, wallpaper);
    return wallpaper;
}

}  // namespace kuvelo
