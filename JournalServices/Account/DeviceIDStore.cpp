/*
 * Keeps a device id text in memory, in a file, or in the first of several stores that will take
 * it. The memory and file stores do not check that the text is an id. The fallback store asks
 * DeviceIdentity while loading, so it can pass over an unusable value, but it saves unchecked. Its
 * load and save each walk the list from the front.
 */
#include "JournalServices/Account/DeviceIDStore.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalServices/Account/AccountFiles.h"
#include "JournalServices/Account/DeviceIdentity.h"

#include <exception>
#include <utility>

namespace jg {

namespace {

// An id and its line feed take 37 bytes; room for stray white space, and
// nothing that could be a whole file of something else.
constexpr qint64 maxDeviceIDBytes = 4096;

} // namespace

InMemoryDeviceIDStore::InMemoryDeviceIDStore(std::optional<QString> value, bool readOnly)
    : m_value(std::move(value)), m_readOnly(readOnly)
{
}

std::optional<QString> InMemoryDeviceIDStore::loadDeviceID() const
{
    const std::lock_guard lock(m_mutex);
    return m_value;
}

void InMemoryDeviceIDStore::saveDeviceID(const QString& id)
{
    // m_readOnly is const, so it can be tested without the lock; m_mutex guards only m_value.
    if (m_readOnly) {
        throw JournalError::storage(QStringLiteral("read-only device id store"));
    }
    const std::lock_guard lock(m_mutex);
    m_value = id;
}

FileDeviceIDStore::FileDeviceIDStore(QString path, const FileSystemCalls& calls)
    : m_path(std::move(path)), m_calls(calls)
{
}

std::optional<QString> FileDeviceIDStore::loadDeviceID() const
{
    const std::optional<QByteArray> bytes = AccountFiles::readSmallFile(m_path, maxDeviceIDBytes);
    if (!bytes) {
        return std::nullopt;
    }
    const std::optional<QString> text = TextUnits::strictUtf8(*bytes);
    if (!text || TextUnits::isBlank(*text)) {
        return std::nullopt;
    }
    // The copy is needed because the trimmed view points into text, which ends with this call.
    return TextUnits::trimmedWhiteSpace(*text).toString();
}

void FileDeviceIDStore::saveDeviceID(const QString& id)
{
    AccountFiles::writePrivately((id + u'\n').toUtf8(), m_path, m_calls);
}

FallbackDeviceIDStore::FallbackDeviceIDStore(QList<std::shared_ptr<DeviceIDStore>> stores)
    : m_stores(std::move(stores))
{
}

std::optional<QString> FallbackDeviceIDStore::loadDeviceID() const
{
    for (const auto& store : m_stores) {
        std::optional<QString> text = store->loadDeviceID();
        // The normalized form serves only as a test here; rawID normalizes the returned text
        // again.
        if (text && DeviceIdentity::normalized(*text)) {
            return text;
        }
    }
    return std::nullopt;
}

void FallbackDeviceIDStore::saveDeviceID(const QString& id)
{
    // Without this check the loop would not run, and rethrowing a null exception_ptr below is
    // undefined.
    if (m_stores.isEmpty()) {
        throw JournalError::storage(QStringLiteral("No device id store"));
    }
    std::exception_ptr lastError;
    for (const auto& store : m_stores) {
        try {
            store->saveDeviceID(id);
            return;
        } catch (...) {
            lastError = std::current_exception();
        }
    }
    std::rethrow_exception(lastError);
}

} // namespace jg
