/*
 * Converts the account records to and from JSON and gives access to what an AccountState holds.
 * Reading has two levels of strictness: members a record can't do without throw a JSONCodingError,
 * while descriptive ones go through readOrAbsent and fall back to a default. Nested records are
 * read by their own fromJson, so a strict member deep inside can fail the whole record unless a
 * tolerant read lies between.
 */
#include "JournalServices/Account/AccountRecords.h"

#include "JournalCore/Entries/JSONCoding.h"

#include <QJsonArray>

namespace jg {

namespace {

// Writers and readers share these constants, so renaming a key changes both sides at once, and
// files or answers that use the old name no longer match.
const QString idKey = QStringLiteral("id");
const QString emailKey = QStringLiteral("email");
const QString createdAtKey = QStringLiteral("createdAt");
const QString nameKey = QStringLiteral("name");
const QString platformKey = QStringLiteral("platform");
const QString appVersionKey = QStringLiteral("appVersion");
const QString deviceKey = QStringLiteral("device");
const QString lastSeenAtKey = QStringLiteral("lastSeenAt");
const QString currentKey = QStringLiteral("current");
const QString tokenKey = QStringLiteral("token");
const QString accountKey = QStringLiteral("account");
const QString sessionsKey = QStringLiteral("sessions");
const QString fetchedAtKey = QStringLiteral("fetchedAt");

// A tolerant member: any coding error while reading it (wrong type,
// unreadable date, undecodable nested record) reads as absent, so the caller
// applies the member's fallback.
template <class Read> auto readOrAbsent(Read read) -> decltype(read())
{
    // The return type is that of `read`, which has to be an optional for the nullopt below to
    // convert. Only coding errors are swallowed; any other exception still reaches the caller.
    try {
        return read();
    } catch (const JSONCodingError&) {
        return std::nullopt;
    }
}

QJsonArray sessionsJson(const QList<AccountSession>& sessions)
{
    QJsonArray array;
    for (const AccountSession& session : sessions) {
        array.append(session.toJson());
    }
    return array;
}

} // namespace

QJsonObject Account::toJson() const
{
    JSONObjectWriter writer;
    writer.set(idKey, id);
    writer.set(emailKey, email);
    writer.setDate(createdAtKey, createdAt);
    return writer.object();
}

Account Account::fromJson(const QJsonObject& object, const QString& codingPath)
{
    // All three members are strict. Since the records that contain an account require it too, one
    // bad member here fails the entire verification, details or snapshot.
    const JSONObjectReader reader(object, codingPath);
    Account account;
    account.id = reader.requiredString(idKey);
    account.email = reader.requiredString(emailKey);
    account.createdAt = reader.requiredDate(createdAtKey);
    return account;
}

QJsonObject DeviceInfo::toJson() const
{
    JSONObjectWriter writer;
    writer.set(nameKey, name);
    writer.set(platformKey, platform);
    writer.set(appVersionKey, appVersion);
    // Unlike the three texts above, which are written even when empty, an absent id leaves its key
    // out altogether.
    writer.setIfPresent(idKey, id);
    return writer.object();
}

DeviceInfo DeviceInfo::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    // Each member is read under its own guard, so a malformed name doesn't cost the platform or
    // the version.
    const auto text = [&](const QString& key) {
        return readOrAbsent([&] { return reader.optionalString(key); });
    };
    DeviceInfo device;
    device.name = text(nameKey).value_or(QString());
    device.platform = text(platformKey).value_or(QString());
    device.appVersion = text(appVersionKey).value_or(QString());
    // No fallback here: the id stays optional, so a missing id remains distinct from an empty one.
    device.id = text(idKey);
    return device;
}

QJsonObject AccountSession::toJson() const
{
    JSONObjectWriter writer;
    writer.set(idKey, id);
    writer.set(deviceKey, device.toJson());
    writer.setDateIfPresent(lastSeenAtKey, lastSeenAt);
    writer.set(currentKey, current);
    return writer.object();
}

AccountSession AccountSession::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    AccountSession session;
    // The only strict member of a session, and the one that revokeSession needs to address it.
    session.id = reader.requiredString(idKey);
    // DeviceInfo::fromJson already tolerates bad members, so this guard is for a "device" value
    // that can't be read as a record at all. Such a session is kept, with an empty device.
    session.device =
        readOrAbsent([&] { return reader.optionalRecord<DeviceInfo>(deviceKey); }).value_or(DeviceInfo());
    session.lastSeenAt = readOrAbsent([&] { return reader.optionalDate(lastSeenAtKey); });
    session.current = readOrAbsent([&] { return reader.optionalBool(currentKey); }).value_or(false);
    return session;
}

QJsonObject AccountVerification::toJson() const
{
    JSONObjectWriter writer;
    writer.set(tokenKey, token);
    writer.set(accountKey, account.toJson());
    return writer.object();
}

AccountVerification AccountVerification::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    AccountVerification verification;
    // Only the token's presence as a string is settled here; AccountClient::verify is what turns a
    // blank one away.
    verification.token = reader.requiredString(tokenKey);
    verification.account = reader.requiredRecord<Account>(accountKey);
    return verification;
}

QJsonObject AccountDetails::toJson() const
{
    JSONObjectWriter writer;
    writer.set(accountKey, account.toJson());
    writer.set(sessionsKey, sessionsJson(sessions));
    return writer.object();
}

AccountDetails AccountDetails::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    AccountDetails details;
    details.account = reader.requiredRecord<Account>(accountKey);
    // One guard covers the whole list: if recordList throws over a single session, all of them are
    // dropped and the account is still returned. The lambda spells out its return type because its
    // two return statements, a list and nullopt, would not deduce to the same one.
    details.sessions = readOrAbsent([&]() -> std::optional<QList<AccountSession>> {
                           if (const auto array = reader.optionalArray(sessionsKey)) {
                               return reader.recordList<AccountSession>(*array, sessionsKey);
                           }
                           return std::nullopt;
                       }).value_or(QList<AccountSession>());
    return details;
}

AccountSnapshot AccountSnapshot::fromDetails(const AccountDetails& details, const QDateTime& fetchedAt)
{
    // The values are matched to the snapshot's fields by position, so this order has to follow
    // their declaration.
    return AccountSnapshot{details.account, details.sessions, fetchedAt};
}

QJsonObject AccountSnapshot::toJson() const
{
    JSONObjectWriter writer;
    writer.set(accountKey, account.toJson());
    writer.set(sessionsKey, sessionsJson(sessions));
    writer.setDate(fetchedAtKey, fetchedAt);
    return writer.object();
}

AccountSnapshot AccountSnapshot::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    AccountSnapshot snapshot;
    snapshot.account = reader.requiredRecord<Account>(accountKey);
    // Stricter than AccountDetails: a missing or damaged list is an error here, not an empty list.
    // toJson above writes the key even for no sessions, so its own output meets this.
    snapshot.sessions = reader.recordList<AccountSession>(reader.requiredArray(sessionsKey), sessionsKey);
    snapshot.fetchedAt = reader.requiredDate(fetchedAtKey);
    return snapshot;
}

std::optional<AccountState::CodeRequest> AccountState::codeRequest() const
{
    // get_if yields null when the state holds another alternative, so asking in the wrong state
    // gives nothing instead of throwing. The result is a copy and outlives a later change of
    // state.
    if (const auto* request = std::get_if<CodeRequest>(&m_value)) {
        return *request;
    }
    return std::nullopt;
}

std::optional<AccountSnapshot> AccountState::snapshot() const
{
    if (const auto* snapshot = std::get_if<AccountSnapshot>(&m_value)) {
        return *snapshot;
    }
    return std::nullopt;
}

} // namespace jg
