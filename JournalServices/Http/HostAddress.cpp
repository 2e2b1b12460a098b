/*
 * Parses numeric IPv4 and IPv6 host text into bits and decides from them whether a host is this
 * machine. isLoopback settles the word localhost by comparison, sends text with a colon to
 * parseIPv6 and other text to parseIPv4, and then looks at the resulting bytes, so different
 * spellings of one address get the same answer. Digits are read through parseUnsigned, and
 * malformed text yields nothing, which isLoopback takes as not loopback. No state is kept between
 * calls.
 */
#include "JournalServices/Http/HostAddress.h"

#include <algorithm>
#include <QList>

namespace jg {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    // Larger than the bases 8, 10 and 16 used here, so a character that is no digit fails the
    // "less than base" test.
    return 99;
}

// Digits in `base` only, at least one, no sign or blank; none past 32 bits.
std::optional<quint32> parseUnsigned(QStringView digits, int base)
{
    // Checked beforehand because toUInt by itself would also accept a sign or surrounding blanks.
    // It still has to report overflow: 4294967295 fits, 4294967296 gives nothing.
    const bool onlyDigits = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [base](QChar c) {
        return digitValue(c) < base;
    });
    bool fits = false;
    const uint value = onlyDigits ? digits.toUInt(&fits, base) : 0;
    return fits ? std::optional<quint32>(value) : std::nullopt;
}

// One part of a classic IPv4 address: "0x…" hexadecimal, "0…" octal, else
// decimal.
std::optional<quint32> parseClassicPart(QStringView part)
{
    // The size test lets a lone "0" through to the decimal case. "0x7f" and "0177" both give 127,
    // while "0x" and "08" give nothing.
    if (part.size() > 1 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
        return parseUnsigned(part.sliced(2), 16);
    }
    if (part.size() > 1 && part[0] == u'0') {
        return parseUnsigned(part.sliced(1), 8);
    }
    return parseUnsigned(part, 10);
}

// The four decimal parts that may end an IPv6 address, without leading
// zeros.
std::optional<quint32> parseDottedQuad(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    quint32 address = 0;
    for (const QStringView part : parts) {
        // A leading zero is refused here instead of being read as octal, unlike in
        // parseClassicPart; "0" itself is allowed.
        if (part.size() > 1 && part[0] == u'0') {
            return std::nullopt;
        }
        const std::optional<quint32> value = parseUnsigned(part, 10);
        if (!value || *value > 0xff) {
            return std::nullopt;
        }
        address = (address << 8) | *value;
    }
    return address;
}

// The 16-bit groups of one side of "::": empty for an empty side.
std::optional<QList<quint16>> parseGroups(QStringView text, bool mayEndInQuad)
{
    QList<quint16> groups;
    if (text.isEmpty()) {
        return groups;
    }
    const QList<QStringView> fields = text.split(u':');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QStringView field = fields[i];
        if (mayEndInQuad && i == fields.size() - 1 && field.contains(u'.')) {
            const std::optional<quint32> quad = parseDottedQuad(field);
            if (!quad) {
                return std::nullopt;
            }
            groups << quint16(*quad >> 16) << quint16(*quad & 0xffff);
            continue;
        }
        // Four hex digits are at most 0xffff, so the cast below loses nothing. Without this test
        // "00001" would pass, as its value is small.
        if (field.size() > 4) {
            return std::nullopt;
        }
        const std::optional<quint32> value = parseUnsigned(field, 16);
        if (!value) {
            return std::nullopt;
        }
        groups << quint16(*value);
    }
    return groups;
}

bool isLoopbackIPv4(quint32 address)
{
    return (address >> 24) == 127;
}

} // namespace

std::optional<quint32> HostAddress::parseIPv4(QStringView text)
{
    // Splitting keeps empty parts, so empty text, "1..2" and a trailing dot fail in
    // parseClassicPart.
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() > 4) {
        return std::nullopt;
    }
    quint32 address = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<quint32> value = parseClassicPart(parts[i]);
        if (!value) {
            return std::nullopt;
        }
        const bool last = i == parts.size() - 1;
        // Every part but the last is one byte; the last fills what is left.
        const int bitsLeft = last ? 32 - 8 * int(i) : 8;
        if (bitsLeft < 32 && (*value >> bitsLeft) != 0) {
            return std::nullopt;
        }
        address = last ? (i == 0 ? *value : (address << bitsLeft) | *value) : (address << 8) | *value;
    }
    return address;
}

std::optional<HostAddress::IPv6Bytes> HostAddress::parseIPv6(QStringView text)
{
    const qsizetype gap = text.indexOf(u"::");
    // Searching from gap + 1 also finds an overlapping pair, so ":::" is refused like two separate
    // gaps.
    if (gap >= 0 && text.indexOf(u"::", gap + 1) >= 0) {
        return std::nullopt;
    }
    const QStringView head = gap >= 0 ? text.first(gap) : text;
    const QStringView tail = gap >= 0 ? text.sliced(gap + 2) : QStringView();
    // The head may end in a dotted quad only when there is no gap, because otherwise the address
    // ends in the tail.
    const std::optional<QList<quint16>> before = parseGroups(head, gap < 0);
    const std::optional<QList<quint16>> after = parseGroups(tail, true);
    if (!before || !after) {
        return std::nullopt;
    }
    const qsizetype given = before->size() + after->size();
    // "::" stands for at least one group.
    if (gap >= 0 ? given > 7 : given != 8) {
        return std::nullopt;
    }
    QList<quint16> groups = *before;
    // Zeros fill the place of the gap: "::1" has no group before and one after, so seven zeros
    // come first. Without a gap there are already eight groups and nothing changes.
    groups.resize(8 - after->size(), 0);
    groups += *after;
    IPv6Bytes bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[size_t(2 * i)] = quint8(groups[i] >> 8);
        bytes[size_t(2 * i + 1)] = quint8(groups[i] & 0xff);
    }
    return bytes;
}

bool HostAddress::isLoopback(const QString& host)
{
    const QStringView text = QStringView(host).trimmed();
    if (text.compare(u"localhost", Qt::CaseInsensitive) == 0) {
        return true;
    }
    // The parsers refuse blanks themselves, but a zone is cut off before parsing, so a blank
    // inside it would go unnoticed without this test.
    if (std::any_of(text.begin(), text.end(), isBlank)) {
        return false;
    }
    if (text.contains(u':')) {
        // Only the text after the last percent sign is dropped; an earlier one stays and makes
        // parseIPv6 fail.
        const qsizetype zone = text.lastIndexOf(u'%');
        const std::optional<IPv6Bytes> bytes = parseIPv6(zone >= 0 ? text.first(zone) : text);
        if (!bytes) {
            return false;
        }
        static constexpr IPv6Bytes loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        static constexpr std::array<quint8, 12> mappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (*bytes == loopback) {
            return true;
        }
        // An IPv4 address written as IPv6 is the IPv4 address.
        return std::equal(mappedPrefix.begin(), mappedPrefix.end(), bytes->begin()) && (*bytes)[12] == 127;
    }
    // Any other host name ends here as false, since its letters do not parse as an address and no
    // lookup is made.
    const std::optional<quint32> address = parseIPv4(text);
    return address && isLoopbackIPv4(*address);
}

} // namespace jg
