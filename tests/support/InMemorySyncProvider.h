#pragma once

#include "JournalCore/Sync/SyncProvider.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <QByteArray>
#include <QHash>

namespace jg {

// A sync target held in memory that behaves like a real one: a flat space of
// keys, missing keys fail to download and delete quietly, listings match
// prefixes at any depth. It reports what it stored and gates writes: while
// closed, uploads and removals throw its refusal. Safe from several threads.
class InMemorySyncProvider : public SyncUploadReporting, public SyncWriteGating {
public:
    using Clock = std::function<QDateTime()>;

    // `clock` stamps each stored object; the default is the current UTC time.
    explicit InMemorySyncProvider(Clock clock = {});

    QString displayName() const override { return QStringLiteral("Memory"); }
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;
    void remove(const QString& key, std::stop_token stop) override;

    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;

    bool allowsWrites() const override { return m_allowsWrites.load(); }
    bool isWriteRefusal(const std::exception_ptr& error) const noexcept override;

    // Opens or closes the write gate.
    void setAllowsWrites(bool allows) { m_allowsWrites.store(allows); }

    // Direct access for test set-up and checks, bypassing the gate.
    void put(const QString& key, const QByteArray& bytes, const QString& contentType = QString());
    std::optional<QByteArray> bytes(const QString& key) const;
    std::optional<QString> contentType(const QString& key) const;
    QStringList keys() const;

private:
    struct Stored {
        QByteArray bytes;
        QString contentType;
        QDateTime modifiedAt;
        QString etag;
    };

    void checkWritable() const;
    RemoteObject store(const QString& key, const QByteArray& bytes, const QString& contentType);
    static RemoteObject row(const QString& key, const Stored& stored);

    Clock m_clock;
    std::atomic<bool> m_allowsWrites{true};
    mutable std::mutex m_mutex;
    QHash<QString, Stored> m_objects;
};

} // namespace jg
