/*
 * Turns D-Bus values into JSON and back, so that a wallpaper setting can be stored as text and
 * later sent in its original form. DBusValueToJson writes simple values plainly and tags a colour
 * struct with its signature. DBusValueFromJson reverses this, and recognises the struct through
 * DBusColourArgb, which checks the tag, the member count and the number's range. A value either
 * direction cannot carry comes out as Undefined or nullopt.
 */
#include "platform/desktop/DBusJson.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace kuvelo {

namespace {

const QString kSignatureKey = QStringLiteral("dbus");
const QString kValueKey = QStringLiteral("value");
const QString kColourSignature = QStringLiteral("(u)");

// Plasma 6's colour on the bus: a struct of the ARGB alone.
struct DBusColour {
    quint32 argb = 0;
};

// Registering the type needs this operator and the one below, which must agree on the layout. The
// structure calls make the bus type "(u)" instead of a bare "u".
QDBusArgument& operator<<(QDBusArgument& argument, const DBusColour& colour)
{
    argument.beginStructure();
    argument << colour.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusColour& colour)
{
    argument.beginStructure();
    argument >> colour.argb;
    argument.endStructure();
    return argument;
}

}  // namespace

}  // namespace kuvelo

// The macro has to stand in the global namespace, hence the closed and reopened namespaces, and
// before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(kuvelo::DBusColour)

namespace kuvelo {

namespace {

void RegisterTypes()
{
    // The static's initialiser runs once, even when several threads come here together.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusColour>();
        return true;
    }();
    (void)registered;
}

QJsonValue PlainToJson(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return value.toBool();
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QStringList: return QJsonArray::fromStringList(value.toStringList());
    default: return QJsonValue::Undefined;
    }
}

}  // namespace

QJsonValue DBusValueToJson(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return PlainToJson(value);
    RegisterTypes();
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The signature is compared before anything is read, so a struct of another shape is never
    // taken for a colour.
    if (argument.currentSignature() != kColourSignature)
        return QJsonValue::Undefined;
    DBusColour colour;
    argument >> colour;
    return QJsonObject{{kSignatureKey, kColourSignature}, {kValueKey, QJsonArray{double(colour.argb)}}};
}

std::optional<quint32> DBusColourArgb(const QJsonValue& json)
{
    const QJsonObject tagged = json.toObject();
    const QJsonArray members = tagged[kValueKey].toArray();
    if (tagged[kSignatureKey].toString() != kColourSignature || members.size() != 1)
        return std::nullopt;
    // A member that is not a number becomes -1, which the range check below turns away.
    const double argb = members.first().toDouble(-1);
    // 4278190080 (0xff000000) passes; 4294967296 is too large for 32 bits and 0.5 is not whole.
    if (argb < 0 || argb > 0xffffffffu || argb != std::floor(argb))
        return std::nullopt;
    return quint32(argb);
}

std::optional<QVariant> DBusValueFromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::String: return QVariant(json.toString());
    case QJsonValue::Bool: return QVariant(json.toBool());
    case QJsonValue::Double: {
        // Numbers go back as the integers they were where they are whole.
        const double number = json.toDouble();
        // The bound lies just under 2^53, below which a double holds whole numbers exactly. So 3.0
        // becomes the int 3, 4294967295 a qlonglong, and 0.5 stays a double.
        if (number == std::floor(number) && std::abs(number) < 9.0e15)
            return std::abs(number) <= 0x7fffffff ? QVariant(int(number)) : QVariant(qlonglong(number));
        return QVariant(number);
    }
    case QJsonValue::Array: {
        QStringList texts;
        for (const QJsonValue& item : json.toArray()) {
            // One item that is not text rejects the whole list; an empty array gives an empty
            // list.
            if (!item.isString())
                return std::nullopt;
            texts.append(item.toString());
        }
        return QVariant(texts);
    }
    case QJsonValue::Object:
        if (const std::optional<quint32> argb = DBusColourArgb(json)) {
            RegisterTypes();
            return QVariant::fromValue(DBusColour{*argb});
        }
        return std::nullopt;
    default: return std::nullopt;  // null (an older record's), undefined
    }
}

}  // namespace kuvelo
