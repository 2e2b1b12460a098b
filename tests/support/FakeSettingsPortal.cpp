/*
 * Keeps a table of settings that the test writes and the bus object reads from another thread,
 * with a mutex between them. A Read call arrives in handleMessage(), is looked up through value()
 * and is answered with the stored value or a NotFound error. change() goes the other way: it
 * updates the table and then sends the signal through the bus service.
 */
#include "FakeSettingsPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace jg::test {

namespace {

const QString portalServicePath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// One table key for both names. The line break keeps pairs apart that would otherwise join alike,
// such as "ab" with "c" and "a" with "bc".
QString slot(const QString& group, const QString& key)
{
    return group + QLatin1Char('\n') + key;
}

} // namespace

// The object at /org/freedesktop/portal/desktop, answering on the fake's thread.
class FakeSettingsPortal::Settings : public QDBusVirtualObject {
public:
    explicit Settings(FakeSettingsPortal& owner) : m_owner(owner) {}

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">"
                              "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
                              "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/>"
                              "<arg type=\"v\"/></signal>"
                              "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // The signature check also guarantees the two arguments read below; false tells Qt that
        // the message was not handled here.
        if (message.interface() != settingsInterface || message.member() != QStringLiteral("Read") ||
            message.signature() != QStringLiteral("ss")) {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        const std::optional<QVariant> value =
            m_owner.value(arguments.at(0).toString(), arguments.at(1).toString());
        if (!value) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            // An error reply is an answer too, so the message counts as handled.
            return true;
        }
        // The real Read wraps the value in one variant more than its signature says.
        const QVariant inner = QVariant::fromValue(QDBusVariant(*value));
        // A stored 1 leaves as a variant holding a variant holding 1.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

private:
    FakeSettingsPortal& m_owner;
};

FakeSettingsPortal::FakeSettingsPortal(const QString& busAddress)
    : m_bus(std::make_unique<FakeBusService>(busAddress, QStringLiteral("org.freedesktop.portal.Desktop"),
                                             portalServicePath, new Settings(*this)))
{
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    // Ends the service while the table and the mutex its object uses still exist.
    m_bus.reset();
}

void FakeSettingsPortal::setValue(const QString& group, const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    m_values.insert(slot(group, key), value);
}

void FakeSettingsPortal::change(const QString& group, const QString& key, const QVariant& value)
{
    // Stored before the signal goes out, so a client that answers the signal with a Read gets the
    // new value.
    setValue(group, key, value);
    // The value is wrapped once here, not twice as in the reply to Read.
    m_bus->sendSignal(settingsInterface, QStringLiteral("SettingChanged"),
                      {group, key, QVariant::fromValue(QDBusVariant(value))});
}

std::optional<QVariant> FakeSettingsPortal::value(const QString& group, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_values.constFind(slot(group, key));
    // Returns a copy, which stays valid after the lock is released and the table changes.
    return found == m_values.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace jg::test
