#pragma once

#include "JournalCore/Support/SecretStore.h"

#include <optional>
#include <QHash>
#include <QString>

namespace jg {

// Read-only secrets from the process environment laid over a development
// `.env` file: a variable set in the environment wins over the same name in
// the file, even when its value is empty. The table is built once; the store
// is immutable and may be used from any thread.
class EnvironmentSecretStore final : public SecretStore {
public:
    // Reads `dotEnvURL` when given. The file is ignored (with one log line that
    // never shows its content) when it is not a regular file owned by this
    // user, when group or others may write it (anyone who can edit it could
    // plant a key that sends the user's recordings elsewhere), or when it is
    // unreadable or not UTF-8.
    explicit EnvironmentSecretStore(const QHash<QString, QString>& environment,
                                    const std::optional<QString>& dotEnvURL = std::nullopt);

    // The variable's value trimmed; nothing when it is missing or blank.
    std::optional<QString> secret(SecretKey key) const override;
    // Always throws JournalError::storage("Environment secrets are read-only").
    void setSecret(const std::optional<QString>& value, SecretKey key) override;

    // Names and values of a `.env` text: "NAME=value" lines, "#" comment lines,
    // an optional "export " prefix, single- or double-quoted values taken
    // literally, and a trailing comment after " #" on an unquoted value.
    static QHash<QString, QString> parseDotEnv(const QString& text);

    // The variables of this process.
    static QHash<QString, QString> processEnvironment();

    // The development `.env` file: looks in the executable's folder and its
    // seven nearest ancestors for the source tree's CMakeLists.txt; the nearest
    // folder that has one decides, giving its ".env" when that file exists and
    // nothing otherwise.
    static std::optional<QString> developmentDotEnvURL(const QString& executableFolder);

private:
    QHash<QString, QString> m_values;
};

} // namespace jg
