/*
 * Turns text into percent-encoded ASCII and back by way of its UTF-8 bytes, giving no value when
 * either direction would have to guess.
 */
#include "JournalCore/Support/PercentEncoding.h"

#include "JournalCore/Support/TextUnits.h"

#include <QByteArray>

namespace jg {

std::optional<QString> PercentEncoding::encoded(QStringView text, QByteArrayView alsoKept)
{
    if (!text.isValidUtf16()) {
        return std::nullopt;
    }
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(alsoKept.toByteArray()));
}

std::optional<QString> PercentEncoding::decoded(QStringView text)
{
    if (!text.contains(u'%')) {
        return text.toString();
    }
    const QByteArray bytes = text.toUtf8();
    const auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    QByteArray raw;
    raw.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            raw.append(bytes[i]);
            continue;
        }
        // Both digits must lie inside the text, so "%4" at the end gives -1 and no result. The low
        // digit is read only once the high one has proved valid.
        const int high = i + 2 < bytes.size() ? hexValue(bytes[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(bytes[i + 2]) : -1;
        if (low < 0) {
            return std::nullopt;
        }
        // "%C3%A9" appends the bytes 0xC3 and 0xA9, which together read as "é". The loop's own
        // increment then steps past the second digit.
        raw.append(char(high * 16 + low));
        i += 2;
    }
    return TextUnits::strictUtf8(raw);
}

} // namespace jg
