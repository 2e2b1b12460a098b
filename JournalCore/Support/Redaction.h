#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace jg {

// Removes secrets and personal details from text before it leaves the process
// in a readable form: log lines, diagnostics, recovery reports. Known secret
// values, bearer tokens, credential assignments, account tokens, provider
// keys, e-mail addresses, the home folder path and long random-looking runs
// are masked. Every function is pure (the patterns are compiled once, on first
// use, thread-safely), never fails and may be called from any thread.
namespace Redaction {

// The replacement text of most rules.
inline constexpr QLatin1StringView marker{"[redacted]"};

// The redacted text. Known secrets shorter than eight characters are ignored
// (they would mask ordinary words). Redacting the result again changes nothing.
QString redact(const QString& text, const QString& homePath, const QStringList& secrets = {});

// Replaces the home folder path by "~" where it is followed by "/", the end of
// the text or a character that cannot continue a folder name.
QString redactHome(const QString& text, const QString& homePath);

// A sanitised copy of a property-list value of the same shape: dictionaries
// lose every entry whose key names a secret, texts are redacted, bytes become
// "<data, N bytes>", dates their ISO-8601 text in UTC with milliseconds,
// numbers and booleans pass unchanged, anything else becomes its redacted text.
QVariant sanitizedPropertyList(const QVariant& value, const QString& homePath,
                               const QStringList& secrets = {});
// The same for a JSON value (the typed preferences are JSON).
QJsonValue sanitizedPropertyList(const QJsonValue& value, const QString& homePath,
                                 const QStringList& secrets = {});

// Whether a key (of a preference, a header, a JSON field) names a secret.
bool isSensitiveKey(const QString& key);

// Known secret values that process-wide redaction masks as well, for callers
// that do not hold the secrets themselves (the standard-error log line). The
// holder of the secrets replaces the whole list whenever they change.
void setKnownSecrets(const QStringList& secrets);
QStringList knownSecrets();

} // namespace Redaction

} // namespace jg
