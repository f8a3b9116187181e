#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace kuvelo {

// A D-Bus signal heard for as long as this lives, on the thread it was made
// on: QtDBus hands a signal to its receiver's thread.
class BusSignal final : public QObject {
    Q_OBJECT
public:
    using Heard = std::function<void(const QDBusMessage&)>;

    // False from connected() where the bus refused the match.
    BusSignal(QDBusConnection bus, const QString& service, const QString& path, const QString& interface,
              const QString& name, Heard heard)
        : bus_(std::move(bus)), service_(service), path_(path), interface_(interface), name_(name),
          heard_(std::move(heard))
    {
        connected_ = bus_.connect(service_, path_, interface_, name_, this, SLOT(received(QDBusMessage)));
    }
    ~BusSignal() override
    {
        if (connected_)
            bus_.disconnect(service_, path_, interface_, name_, this, SLOT(received(QDBusMessage)));
    }

    bool connected() const { return connected_; }

private slots:
    void received(const QDBusMessage& message) { heard_(message); }

private:
    QDBusConnection bus_;
    QString service_, path_, interface_, name_;
    Heard heard_;
    bool connected_ = false;
};

}  // namespace kuvelo
