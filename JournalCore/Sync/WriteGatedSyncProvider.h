#pragma once

#include "JournalCore/Sync/SyncProvider.h"
#include "JournalCore/Sync/SyncWriteGate.h"

#include <functional>
#include <memory>

namespace jg {

// A sync target whose uploads and removals pass only while a shared gate is
// open; listings and downloads always pass. A write that meets a closed gate
// fails at once with the refusal error, without contacting the wrapped
// target, and a refusal from the wrapped target closes the gate so that the
// rest of a run fails fast. The engine sees the refusal through
// SyncWriteGating and leaves the change pending.
//
// The gate is sampled once at the start of each write and never held across
// it: a write already under way when the gate closes runs to its end. The
// wrapper never opens the gate; its owner does. Immutable; safe to use from
// several threads at once.
class WriteGatedSyncProvider : public SyncUploadReporting, public SyncWriteGating {
public:
    // Makes the error a write meets at a closed gate (a null one counts as
    // a refusal of its own wording).
    using Refusal = std::function<std::exception_ptr()>;
    // Whether an error means that the target refuses writes; must not throw.
    using RefusalTest = std::function<bool(const std::exception_ptr&)>;

    WriteGatedSyncProvider(std::shared_ptr<SyncProvider> base, std::shared_ptr<SyncWriteGate> gate,
                           Refusal refusal, RefusalTest isRefusal);

    QString displayName() const override;
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;

    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;
    // The wrapped target's object, or nothing when it does not report.
    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;
    // A gated write; the condition goes to the wrapped target.
    std::optional<RemoteObject> uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                  const QString& contentType,
                                                  const std::optional<RemoteObject>& expected,
                                                  std::stop_token stop) override;
    void remove(const QString& key, std::stop_token stop) override;
    bool holdsWritesUntilFlushed() const override;
    void flushWrites() override;
    // A write of `asideKey`, gated like the others.
    void keepAside(const QString& key, const QString& asideKey, std::stop_token stop) override;

    bool allowsWrites() const override;
    bool isWriteRefusal(const std::exception_ptr& error) const noexcept override;

private:
    template <typename Write> auto gated(Write&& write);

    std::shared_ptr<SyncProvider> m_base;
    std::shared_ptr<SyncWriteGate> m_gate;
    Refusal m_refusal;
    RefusalTest m_isRefusal;
};

} // namespace jg
