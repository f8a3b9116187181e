#pragma once

#include <QJsonValue>
#include <QVariant>

#include <optional>

namespace kuvelo {

// A value a desktop gave over D-Bus, kept as JSON so that it can be sent back
// as the desktop gave it. Text, numbers, booleans and lists of text are plain
// JSON, as QtDBus sends them back in a form every desktop reads; a struct of
// a shape Kuvelo can write again (Plasma 6 gives its colours as "(u)", the
// colour's ARGB) is {"dbus": signature, "value": [members]}. Undefined for
// any other value: it cannot be sent back as it came, so it is not kept.
QJsonValue DBusValueToJson(const QVariant& value);

// The value to send for what DBusValueToJson gave, or for the plain JSON an
// older record holds; nullopt for JSON that names no value (null, an object
// of another form), which is then not sent.
std::optional<QVariant> DBusValueFromJson(const QJsonValue& json);

// The ARGB of a colour as Plasma 6 gives it, or nullopt where the JSON is no
// such struct.
std::optional<quint32> DBusColourArgb(const QJsonValue& json);

}  // namespace kuvelo
