/*
 * Reads, makes and hashes the device id. hashedID hashes what rawID gives: the stored text if
 * normalized accepts it, otherwise a fresh UUID that is offered to the store. The stored and the
 * fresh id both pass through lower case, so one id written in different cases gives one hash.
 */
#include "JournalServices/Account/DeviceIdentity.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalServices/Account/AccountFiles.h"

#include <algorithm>
#include <iterator>
#include <openssl/evp.h>
#include <QByteArray>
#include <QUuid>

namespace jg::DeviceIdentity {

namespace {

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Exactly 8-4-4-4-12 hexadecimal digits. Checked by hand because QUuid's
// parser also takes the braced form, which is not an id.
bool isHyphenatedUUID(QStringView text)
{
    constexpr qsizetype length = 36;
    constexpr qsizetype hyphens[] = {8, 13, 18, 23};
    // Tested first so that text[i] below stays in range.
    if (text.size() != length) {
        return false;
    }
    for (qsizetype i = 0; i < length; ++i) {
        const bool hyphenPlace = std::find(std::begin(hyphens), std::end(hyphens), i) != std::end(hyphens);
        // Indexes 8, 13, 18 and 23 must hold a hyphen and the other 32 a hexadecimal digit, so a
        // digit in a hyphen's place fails too.
        if (hyphenPlace ? text[i] != u'-' : !isHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

QString newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace

QString url(const QString& library)
{
    return AccountFiles::url(library, fileName);
}

std::optional<QString> normalized(const QString& text)
{
    const QStringView trimmed = TextUnits::trimmedWhiteSpace(text);
    if (!isHyphenatedUUID(trimmed)) {
        return std::nullopt;
    }
    return trimmed.toString().toLower();
}

QString rawID(DeviceIDStore& store)
{
    if (const std::optional<QString> stored = store.loadDeviceID()) {
        if (std::optional<QString> id = normalized(*stored)) {
            return *id;
        }
    }
    // Made once and held in a local, so the caller gets the very id that was offered to the store.
    // After a failed save, a later call may make a different one.
    const QString id = newID();
    try {
        store.saveDeviceID(id);
        log(QStringLiteral("account: made a new device id"));
    } catch (const JournalError& error) {
        log(QStringLiteral("account: made a new device id but could not keep it: ") +
            error.errorDescription());
    } catch (...) {
        log(QStringLiteral("account: made a new device id but could not keep it"));
    }
    return id;
}

QString hashed(const QString& id)
{
    const QByteArray bytes = id.toLower().toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // SHA-256 of a buffer in memory cannot fail short of a broken library.
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &digestLength, EVP_sha256(), nullptr);
    // The 32 digest bytes become 64 hexadecimal digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(digestLength)).toHex());
}

QString hashedID(DeviceIDStore& store)
{
    return hashed(rawID(store));
}

} // namespace jg::DeviceIdentity
