// GIO first: Qt defines "signals" as a keyword, which GIO's headers use as a name.
#include <gio/gio.h>

#include "platform/desktop/GSettingsDesktop.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <memory>
#include <vector>

#include "platform/desktop/AlternatingFile.h"

namespace kuvelo {

namespace {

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

struct SettingsDeleter {
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};
using SettingsPtr = std::unique_ptr<GSettings, SettingsDeleter>;

// The schema's settings and those of its wallpaper keys it has; null when the
// schema is not installed (g_settings_new would abort on it).
SettingsPtr Open(const FamilyKeys& family, std::vector<const char*>& keys)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, family.schema, TRUE);
    if (!schema)
        return nullptr;
    for (const char* key : family.keys)
        if (g_settings_schema_has_key(schema, key))
            keys.push_back(key);
    SettingsPtr settings(g_settings_new_full(schema, nullptr, nullptr));
    g_settings_schema_unref(schema);
    return settings;
}

}  // namespace

GSettingsDesktop::GSettingsDesktop(Family family) : family_(family) {}

std::string GSettingsDesktop::currentWallpaper()
{
    std::vector<const char*> keys;
    const SettingsPtr settings = Open(KeysOf(family_), keys);
    if (!settings)
        return {};
    QJsonObject values;
    for (const char* key : keys) {
        GVariant* user = g_settings_get_user_value(settings.get(), key);
        if (user && g_variant_is_of_type(user, G_VARIANT_TYPE_STRING))
            values.insert(QString::fromUtf8(key), QString::fromUtf8(g_variant_get_string(user, nullptr)));
        else
            values.insert(QString::fromUtf8(key), QJsonValue::Null);
        if (user)
            g_variant_unref(user);
    }
    return QJsonDocument(values).toJson(QJsonDocument::Compact).toStdString();
}

void GSettingsDesktop::install(const ClockPicture& clock)
{
    const std::string& bitmapFile = clock.file;
    const FamilyKeys family = KeysOf(family_);
    std::vector<const char*> keys;
    const SettingsPtr settings = Open(family, keys);
    if (!settings)
        return;
    lastBitmap_ = bitmapFile;
    InstallAlternating(bitmapFile, [&](const std::string& shown) {
        const QString path = QString::fromStdString(shown);
        const QByteArray value =
            family.uri ? QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded) : path.toUtf8();
        for (const char* key : keys)
            g_settings_set_string(settings.get(), key, value.constData());
        // The value must reach the store before the old name goes.
        g_settings_sync();
    });
}

void GSettingsDesktop::restore(const std::string& wallpaper)
{
    std::vector<const char*> keys;
    const SettingsPtr settings = Open(KeysOf(family_), keys);
    if (settings) {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(wallpaper));
        const QJsonObject values = document.object();
        for (const char* key : keys) {
            const auto it = values.find(QString::fromUtf8(key));
            if (it == values.end())
                continue;
            if (it->isString())
                g_settings_set_string(settings.get(), key, it->toString().toUtf8().constData());
            else if (it->isNull())
                g_settings_reset(settings.get(), key);
        }
        g_settings_sync();
    }
    if (!lastBitmap_.empty())
        RemoveAlternates(lastBitmap_);
}

}  // namespace kuvelo
