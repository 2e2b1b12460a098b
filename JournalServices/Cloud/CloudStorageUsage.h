#pragma once

#include "JournalServices/Http/HTTPSession.h"

#include <memory>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <utility>

namespace jg {

// How much the account stores in the managed cloud, as last reported. Every
// answer of the service carries the stored byte count in a header; a usage
// fetch also gives the included bytes. Every read and write takes the lock,
// so it may be used from the transfer threads and the main thread at once.
class CloudStorageUsage {
public:
    static constexpr QByteArrayView storageUsedHeader{"X-GL-Storage-Used"};
    // 20 GiB, until the service says otherwise.
    static constexpr qint64 defaultBytesIncluded = 20LL * 1024 * 1024 * 1024;

    // The record the process shares; made on first use.
    static const std::shared_ptr<CloudStorageUsage>& shared();

    CloudStorageUsage() = default;
    CloudStorageUsage(const CloudStorageUsage&) = delete;
    CloudStorageUsage& operator=(const CloudStorageUsage&) = delete;

    // The used bytes and when they were reported, read together.
    std::optional<std::pair<qint64, QDateTime>> bytesUsed() const;
    qint64 bytesIncluded() const;

    // Takes the used bytes from an answer's header: trimmed, an optional sign
    // and decimal digits only, not negative. Anything else changes nothing.
    void record(const HTTPResponse& answer, const QDateTime& at);
    // The used count (absent included) and its time; the included count only
    // when given.
    void set(std::optional<qint64> bytesUsed, std::optional<qint64> bytesIncluded, const QDateTime& at);
    void reset();

    // The header's byte count, or nothing when it is malformed or negative.
    static std::optional<qint64> parseHeader(QByteArrayView value);

private:
    mutable std::mutex m_lock;
    std::optional<qint64> m_usedValue;
    std::optional<qint64> m_includedValue;
    std::optional<QDateTime> m_updatedAt;
};

} // namespace jg
