/*
 * Gives a journal key its text forms: the raw bytes as Base64, and a redacted description that
 * PrintTo also writes, so printing a key shows no key bytes.
 */
#include "JournalServices/Cloud/CloudJournalKey.h"

#include <ostream>

namespace jg {

QByteArray CloudJournalKey::keyBase64() const
{
    return key.toBase64();
}

QString CloudJournalKey::description() const
{
    return QStringLiteral("CloudJournalKey(") + keyID + QStringLiteral(", version ") +
           QString::number(keyVersion) + QStringLiteral(", level ") + QString::number(level) +
           QStringLiteral(", <redacted>)");
}

void PrintTo(const CloudJournalKey& key, std::ostream* out)
{
    *out << key.description().toStdString();
}

} // namespace jg
