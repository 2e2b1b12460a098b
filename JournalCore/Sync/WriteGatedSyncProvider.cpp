#include "JournalCore/Sync/WriteGatedSyncProvider.h"

#include "JournalCore/Support/JournalError.h"

namespace jg {

WriteGatedSyncProvider::WriteGatedSyncProvider(std::shared_ptr<SyncProvider> base,
                                               std::shared_ptr<SyncWriteGate> gate, Refusal refusal,
                                               RefusalTest isRefusal)
    : m_base(std::move(base)), m_gate(std::move(gate)), m_refusal(std::move(refusal)),
      m_isRefusal(std::move(isRefusal))
{
}

QString WriteGatedSyncProvider::displayName() const
{
    return m_base->displayName();
}

QList<RemoteObject> WriteGatedSyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    return m_base->listRemote(prefix, std::move(stop));
}

void WriteGatedSyncProvider::download(const QString& key, const QString& destinationPath,
                                      std::stop_token stop)
{
    m_base->download(key, destinationPath, std::move(stop));
}

std::optional<QByteArray> WriteGatedSyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                                std::stop_token stop)
{
    return m_base->downloadBytes(key, maxBytes, std::move(stop));
}

template <typename Write> auto WriteGatedSyncProvider::gated(Write&& write)
{
    if (!m_gate->isOpen()) {
        const std::exception_ptr refusal = m_refusal ? m_refusal() : nullptr;
        if (!refusal) {
            throw JournalError::sync(QStringLiteral("Writes to the sync target are paused"));
        }
        std::rethrow_exception(refusal);
    }
    try {
        return write();
    } catch (...) {
        if (isWriteRefusal(std::current_exception())) {
            m_gate->setOpen(false);
        }
        throw;
    }
}

void WriteGatedSyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                                    std::stop_token stop)
{
    uploadReportingObject(key, sourcePath, contentType, std::move(stop));
}

std::optional<RemoteObject> WriteGatedSyncProvider::uploadReportingObject(const QString& key,
                                                                          const QString& sourcePath,
                                                                          const QString& contentType,
                                                                          std::stop_token stop)
{
    return gated([&] {
        return SyncProviders::uploadReportingObject(*m_base, key, sourcePath, contentType, std::move(stop));
    });
}

std::optional<RemoteObject>
WriteGatedSyncProvider::uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                          const QString& contentType,
                                          const std::optional<RemoteObject>& expected, std::stop_token stop)
{
    return gated(
        [&] { return m_base->uploadIfUnchanged(key, sourcePath, contentType, expected, std::move(stop)); });
}

void WriteGatedSyncProvider::remove(const QString& key, std::stop_token stop)
{
    gated([&] { m_base->remove(key, std::move(stop)); });
}

bool WriteGatedSyncProvider::holdsWritesUntilFlushed() const
{
    return m_base->holdsWritesUntilFlushed();
}

void WriteGatedSyncProvider::flushWrites()
{
    m_base->flushWrites();
}

void WriteGatedSyncProvider::keepAside(const QString& key, const QString& asideKey, std::stop_token stop)
{
    gated([&] { m_base->keepAside(key, asideKey, std::move(stop)); });
}

bool WriteGatedSyncProvider::allowsWrites() const
{
    return m_gate->isOpen();
}

bool WriteGatedSyncProvider::isWriteRefusal(const std::exception_ptr& error) const noexcept
{
    try {
        return error && m_isRefusal && m_isRefusal(error);
    } catch (...) {
        return false;
    }
}

} // namespace jg
