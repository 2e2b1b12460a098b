#pragma once

#include "JournalServices/Account/DeviceIDStore.h"
#include "JournalServices/Secrets/KeychainItems.h"

#include <chrono>
#include <memory>
#include <QLatin1String>
#include <QString>

namespace jg {

// This computer's device id in the user's keyring: one generic password with
// the attributes service = the store's service name and account
// "GL_DEVICE_ID", labelled "Journal Glimm: device id" when it is made, in the
// default collection. Its data is the id as given, without a line break.
// The Secret Service has no "readable after first unlock" class: the item is
// readable whenever the default collection is unlocked, which at login it is.
//
// Calls are synchronous D-Bus exchanges (KeychainItems) that may wait on the
// keyring's prompt: make them from a worker thread. Each is given up after
// `timeout`, even when the prompt is never answered. The store holds no state.
class KeychainDeviceIDStore final : public DeviceIDStore {
public:
    static constexpr QLatin1String account{"GL_DEVICE_ID"};
    static constexpr QLatin1String label{"Journal Glimm: device id"};

    explicit KeychainDeviceIDStore(
        QString service = QStringLiteral("JournalGlimm"),
        std::chrono::milliseconds timeout = std::chrono::seconds(30),
        std::shared_ptr<KeychainItems::Backend> backend = KeychainItems::secretService());

    const QString& service() const { return m_service; }

    // The stored text trimmed of white space and line breaks. A missing item,
    // a locked or unreachable keyring and a damaged value (not UTF-8, blank)
    // all read as nothing, so the caller makes and saves a new id. Never throws.
    std::optional<QString> loadDeviceID() const override;
    // Stores the id's UTF-8 bytes untrimmed: replaces the data of the existing
    // item, or adds the item when there is none. Throws JournalError::storage
    // "Keychain write failed (status N)", N one of KeychainItems::Status; a
    // failed save leaves an earlier item as it was.
    void saveDeviceID(const QString& id) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<KeychainItems::Backend> m_backend;
};

} // namespace jg
