/*
 * Forwards calls to the wrapped target, except that one matching conditional upload after arm()
 * becomes a callback followed by a plain upload. The suffix, the callback and the fired flag
 * together decide which call that is.
 */
#include "support/StaleWriteSyncProvider.h"

namespace jg::test {

StaleWriteSyncProvider::StaleWriteSyncProvider(std::shared_ptr<SyncProvider> base) : m_base(std::move(base))
{
}

void StaleWriteSyncProvider::arm(QString keySuffix, std::function<void()> meanwhile)
{
    m_keySuffix = std::move(keySuffix);
    m_meanwhile = std::move(meanwhile);
    // Clearing the flag lets the same object be armed again for another stale write.
    m_fired = false;
}

QList<RemoteObject> StaleWriteSyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    return m_base->listRemote(prefix, stop);
}

void StaleWriteSyncProvider::download(const QString& key, const QString& destinationPath,
                                      std::stop_token stop)
{
    m_base->download(key, destinationPath, stop);
}

std::optional<QByteArray> StaleWriteSyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                                std::stop_token stop)
{
    return m_base->downloadBytes(key, maxBytes, stop);
}

void StaleWriteSyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                                    std::stop_token stop)
{
    m_base->upload(key, sourcePath, contentType, stop);
}

void StaleWriteSyncProvider::remove(const QString& key, std::stop_token stop)
{
    m_base->remove(key, stop);
}

void StaleWriteSyncProvider::keepAside(const QString& key, const QString& asideKey, std::stop_token stop)
{
    m_base->keepAside(key, asideKey, stop);
}

std::optional<RemoteObject>
StaleWriteSyncProvider::uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                          const QString& contentType,
                                          const std::optional<RemoteObject>& expected, std::stop_token stop)
{
    // Until arm() is called the callback is empty, so conditional uploads keep their condition.
    if (m_fired || !m_meanwhile || !key.endsWith(m_keySuffix)) {
        return m_base->uploadIfUnchanged(key, sourcePath, contentType, expected, stop);
    }
    // Set before the callback runs, so a matching upload made from inside it through this object
    // is passed on and does not start the callback again.
    m_fired = true;
    m_meanwhile();
    // `expected` is left out here, which is what makes the write stale.
    m_base->upload(key, sourcePath, contentType, stop);
    // The key serves as a prefix, which longer keys can match as well, so the exact one is picked
    // out.
    for (const RemoteObject& object : m_base->listRemote(key, stop)) {
        if (object.key == key) {
            return object;
        }
    }
    return std::nullopt;
}

} // namespace jg::test
