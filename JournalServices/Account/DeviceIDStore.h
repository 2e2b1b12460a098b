#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <memory>
#include <mutex>
#include <optional>
#include <QList>
#include <QString>

namespace jg {

// A place that keeps this computer's device id. A store keeps whatever text
// it is given; whether the text is a valid id is DeviceIdentity's business.
class DeviceIDStore {
public:
    virtual ~DeviceIDStore() = default;

    // The stored text, or nothing.
    virtual std::optional<QString> loadDeviceID() const = 0;
    // Stores the text, or throws why it cannot.
    virtual void saveDeviceID(const QString& id) = 0;
};

// Keeps the id in memory for the life of the object, where no lasting place
// exists. The read-only variant refuses every save. Safe to share between threads.
class InMemoryDeviceIDStore final : public DeviceIDStore {
public:
    explicit InMemoryDeviceIDStore(std::optional<QString> value = std::nullopt, bool readOnly = false);

    std::optional<QString> loadDeviceID() const override;
    // Read-only: throws JournalError::storage("read-only device id store").
    void saveDeviceID(const QString& id) override;

    bool isReadOnly() const { return m_readOnly; }

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_value; // guarded by m_mutex
    const bool m_readOnly;
};

// Keeps the id in a file, normally the library's `.cache/device-id`: the id
// and one line feed, UTF-8, user-only.
class FileDeviceIDStore final : public DeviceIDStore {
public:
    // `calls` must outlive the store.
    explicit FileDeviceIDStore(QString path, const FileSystemCalls& calls = FileSystemCalls::posix());

    const QString& url() const { return m_path; }

    // The file's text trimmed of white space and line breaks; nothing when it
    // is missing, not a regular file, unreadable, larger than any id file,
    // not UTF-8, or blank.
    std::optional<QString> loadDeviceID() const override;
    // Replaces the file durably, creating a missing folder. Throws
    // JournalError::storage.
    void saveDeviceID(const QString& id) override;

private:
    QString m_path;
    const FileSystemCalls& m_calls;
};

// Several stores in order of preference.
class FallbackDeviceIDStore final : public DeviceIDStore {
public:
    explicit FallbackDeviceIDStore(QList<std::shared_ptr<DeviceIDStore>> stores);

    const QList<std::shared_ptr<DeviceIDStore>>& stores() const { return m_stores; }

    // The first store's text that is a valid id, exactly as that store gave
    // it; a store holding a bad value never hides a good one further on.
    std::optional<QString> loadDeviceID() const override;
    // Saves into the first store that accepts the id and stops there. When
    // every store refuses, the last store's error is thrown; with no stores,
    // JournalError::storage("No device id store").
    void saveDeviceID(const QString& id) override;

private:
    QList<std::shared_ptr<DeviceIDStore>> m_stores;
};

} // namespace jg
