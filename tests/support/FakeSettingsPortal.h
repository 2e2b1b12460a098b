#pragma once

#include "FakeBusService.h"

#include <memory>
#include <mutex>
#include <optional>
#include <QHash>
#include <QString>
#include <QVariant>

namespace jg::test {

// The XDG desktop portal's Settings interface on a private bus: answers Read
// from a table the test fills (NotFound for anything else, as the real portal
// does) and sends SettingChanged on demand. Calls are answered on a thread of
// the fake's own.
class FakeSettingsPortal {
public:
    // Connects to the bus at `busAddress` and owns org.freedesktop.portal.Desktop there.
    explicit FakeSettingsPortal(const QString& busAddress);
    ~FakeSettingsPortal();

    FakeSettingsPortal(const FakeSettingsPortal&) = delete;
    FakeSettingsPortal& operator=(const FakeSettingsPortal&) = delete;

    // Empty when the fake serves; otherwise why it could not.
    QString setUpError() const { return m_bus->setUpError(); }

    // What Read answers from now on; an unsigned number for "color-scheme",
    // a Boolean for "enable-animations".
    void setValue(const QString& group, const QString& key, const QVariant& value);
    // Sets the value and announces it with SettingChanged.
    void change(const QString& group, const QString& key, const QVariant& value);

private:
    class Settings;
    friend class Settings;

    std::optional<QVariant> value(const QString& group, const QString& key) const;

    mutable std::mutex m_mutex;
    QHash<QString, QVariant> m_values;
    // Last, so the service answers only once everything it touches exists.
    std::unique_ptr<FakeBusService> m_bus;
};

} // namespace jg::test
