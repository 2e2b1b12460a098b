#pragma once

#include "JournalCore/Sync/SyncProvider.h"

#include <memory>
#include <mutex>
#include <QSet>
#include <QString>

namespace jg {

// A sync target that takes no writes for the entries held back: an upload or
// removal under a held entry's folder fails at once with a refusal, so the
// engine leaves that entry's change pending for a later run. Everything else
// passes to the wrapped target. The held ids are shared and may change while
// a run is under way; each write reads them once, when it begins.
class HoldingSyncProvider : public SyncUploadReporting, public SyncWriteGating {
public:
    // The entry ids held back; safe from any thread.
    class Held {
    public:
        void set(const QSet<QString>& ids);
        bool contains(const QString& id) const;

    private:
        mutable std::mutex m_lock;
        QSet<QString> m_ids;
    };

    HoldingSyncProvider(std::shared_ptr<SyncProvider> base, std::shared_ptr<const Held> held);

    QString displayName() const override;
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;
    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;
    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;
    std::optional<RemoteObject> uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                  const QString& contentType,
                                                  const std::optional<RemoteObject>& expected,
                                                  std::stop_token stop) override;
    std::optional<RemoteObject> uploadBytesIfUnchanged(const QString& key, const QByteArray& bytes,
                                                       const QString& contentType,
                                                       const std::optional<RemoteObject>& expected,
                                                       std::stop_token stop) override;
    void remove(const QString& key, std::stop_token stop) override;
    bool holdsWritesUntilFlushed() const override;
    void flushWrites() override;
    // A write of `asideKey`, held back like the others.
    void keepAside(const QString& key, const QString& asideKey, std::stop_token stop) override;
    // The wrapped target's gate; true when it has none.
    bool allowsWrites() const override;
    // A hold's refusal, or the wrapped target's own.
    bool isWriteRefusal(const std::exception_ptr& error) const noexcept override;

private:
    void checkNotHeld(const QString& key) const;

    std::shared_ptr<SyncProvider> m_base;
    std::shared_ptr<const Held> m_held;
};

} // namespace jg
