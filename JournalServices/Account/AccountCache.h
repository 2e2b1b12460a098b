#pragma once

#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalServices/Account/AccountRecords.h"

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QLatin1String>
#include <QList>
#include <QString>

namespace jg {

// The last snapshot of the signed-in account, kept in the library's
// `.cache/account.json` so that the application knows the account before the
// service has answered. Never holds the session token.
struct AccountCache {
    static constexpr qint64 currentVersion = 1;
    static constexpr QLatin1String fileName{"account.json"};

    // Always written as currentVersion; any integer is accepted on reading.
    qint64 version = currentVersion;
    Account account;
    QList<AccountSession> sessions;
    QDateTime fetchedAt;

    static AccountCache fromSnapshot(const AccountSnapshot& snapshot);
    AccountSnapshot snapshot() const;

    bool operator==(const AccountCache&) const = default;
    QJsonObject toJson() const;
    // All four keys are required; "version" must be a JSON integer.
    static AccountCache fromJson(const QJsonObject& object, const QString& codingPath = QString());

    // `<library>/.cache/account.json`.
    static QString url(const QString& library);

    // The cached snapshot, or nothing when the file is missing, unreadable,
    // damaged or foreign. Never throws, and never moves or repairs the file:
    // the next save replaces it.
    static std::optional<AccountSnapshot> load(const QString& path);

    // Replaces the file durably, without a backup. Throws the encoding or
    // JournalError::storage error; after a failure the old file is as it was.
    static void save(const AccountSnapshot& snapshot, const QString& path,
                     const FileSystemCalls& calls = FileSystemCalls::posix());

    // Deletes the file; a missing file or any other failure is ignored.
    static void remove(const QString& path);
    // Puts the file back as it was: `bytes` written as save() writes
    // (durably, user-only), or the file deleted when there were none. Failures are ignored,
    // for a caller that can do nothing more about them.
    static void putBack(const std::optional<QByteArray>& bytes, const QString& path);
};

} // namespace jg
