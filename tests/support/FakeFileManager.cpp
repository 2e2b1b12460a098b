/*
 * Puts a QObject on the session bus under the file manager's name and path, and collects the URIs
 * that callers pass to ShowItems. Nothing arrives until serve() has succeeded; the destructor
 * gives back name and path only in that case, but drops the connection either way.
 */
#include "support/FakeFileManager.h"

#include "Platform/FileManager/FileManager.h"

#include <atomic>
#include <QDBusConnection>
#include <QDBusError>

namespace jg::test {

FakeFileManager::FakeFileManager()
{
    static std::atomic<int> made{0};
    // QtDBus finds connections by name and would hand out an existing one again, so each instance
    // numbers its own.
    m_connectionName = QStringLiteral("fake-file-manager-%1").arg(++made);
}

FakeFileManager::~FakeFileManager()
{
    if (m_serving) {
        QDBusConnection bus(m_connectionName);
        bus.unregisterService(QString::fromLatin1(FileManager::service));
        bus.unregisterObject(QString::fromLatin1(FileManager::path));
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QString FakeFileManager::serve()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected()) {
        return QStringLiteral("no session bus: ") + bus.lastError().message();
    }
    // The object comes before the name, so whoever sees the name taken also finds the object
    // there.
    if (!bus.registerObject(QString::fromLatin1(FileManager::path), this, QDBusConnection::ExportAllSlots)) {
        return QStringLiteral("could not register the file manager's object");
    }
    if (!bus.registerService(QString::fromLatin1(FileManager::service))) {
        return QStringLiteral("could not take the file manager's name: ") + bus.lastError().message();
    }
    m_serving = true;
    return {};
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString& startupId)
{
    Q_UNUSED(startupId);
    shown += uris;
}

} // namespace jg::test
