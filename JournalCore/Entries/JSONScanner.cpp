#include "JournalCore/Entries/JSONScanner.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jg {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first quote, backslash or byte above ASCII from `p` on, or `end`.
const char* findQuoteBackslashOrHigh(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), bytes);
        if (const int mask = _mm_movemask_epi8(special)) {
            return p + __builtin_ctz(unsigned(mask));
        }
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\\' && uchar(*p) < 0x80) {
        ++p;
    }
    return p;
}

// The first quote or backslash from `p` on, or `end`.
const char* findQuoteOrBackslash(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
        if (const int mask = _mm_movemask_epi8(special)) {
            return p + __builtin_ctz(unsigned(mask));
        }
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\\') {
        ++p;
    }
    return p;
}

// One well-formed UTF-8 sequence (no overlong forms, no surrogates, nothing
// above U+10FFFF; noncharacters are characters) starting at `p`, which holds
// a byte above ASCII. Advances `p` past it; false for anything else.
bool decodeUtf8(const char*& p, const char* end, char32_t& codePoint)
{
    const auto* s = reinterpret_cast<const uchar*>(p);
    const auto* e = reinterpret_cast<const uchar*>(end);
    const uchar lead = s[0];
    const auto continuation = [](uchar byte) {
        return (byte & 0xC0) == 0x80;
    };
    if (lead < 0xC2) {
        return false;
    }
    if (lead < 0xE0) {
        if (e - s < 2 || !continuation(s[1])) {
            return false;
        }
        codePoint = char32_t(lead & 0x1F) << 6 | char32_t(s[1] & 0x3F);
        p += 2;
        return true;
    }
    if (lead < 0xF0) {
        if (e - s < 3) {
            return false;
        }
        const uchar low = lead == 0xE0 ? 0xA0 : 0x80;
        const uchar high = lead == 0xED ? 0x9F : 0xBF;
        if (s[1] < low || s[1] > high || !continuation(s[2])) {
            return false;
        }
        codePoint = char32_t(lead & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | char32_t(s[2] & 0x3F);
        p += 3;
        return true;
    }
    if (lead < 0xF5) {
        if (e - s < 4) {
            return false;
        }
        const uchar low = lead == 0xF0 ? 0x90 : 0x80;
        const uchar high = lead == 0xF4 ? 0x8F : 0xBF;
        if (s[1] < low || s[1] > high || !continuation(s[2]) || !continuation(s[3])) {
            return false;
        }
        codePoint = char32_t(lead & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 |
                    char32_t(s[3] & 0x3F);
        p += 4;
        return true;
    }
    return false;
}

bool isValidUtf8(const char* p, const char* end)
{
    while (p < end) {
        if (uchar(*p) < 0x80) {
            ++p;
            continue;
        }
        char32_t ignored = 0;
        if (!decodeUtf8(p, end, ignored)) {
            return false;
        }
    }
    return true;
}

int keyIndex(const std::string_view* names, int count, std::string_view key)
{
    // Names are short: compared in place, the length and the first byte
    // telling almost all of them apart.
    for (int i = 0; i < count; ++i) {
        const std::string_view name = names[i];
        if (name.size() != key.size()) {
            continue;
        }
        size_t at = 0;
        while (at < key.size() && name[at] == key[at]) {
            ++at;
        }
        if (at == key.size()) {
            return i;
        }
    }
    return -1;
}

int keyIndex(const std::string_view* names, int count, const QString& key)
{
    for (int i = 0; i < count; ++i) {
        if (key == QLatin1StringView(names[i].data(), qsizetype(names[i].size()))) {
            return i;
        }
    }
    return -1;
}

} // namespace

JSONScanner::JSONScanner(QByteArrayView json)
    : m_begin(json.data()), m_p(json.data()), m_end(json.data() + json.size())
{
}

void JSONScanner::keepTextsInPlace(std::string& unescaped)
{
    m_textsInPlace = true;
    m_unescaped = &unescaped;
    // A string unescaped never takes more bytes than it takes in the
    // document, so room for the whole document keeps every value's bytes
    // where they were put. Room grown for an unusually long document is let
    // go at the next.
    constexpr size_t keptCapacity = 1024 * 1024;
    const auto documentSize = size_t(m_end - m_begin);
    unescaped.clear();
    if (unescaped.capacity() > keptCapacity && documentSize <= keptCapacity) {
        unescaped.shrink_to_fit();
    }
    unescaped.reserve(documentSize);
}

void JSONScanner::skipByteOrderMark()
{
    if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) {
        m_p += 3;
    }
}

void JSONScanner::expectEnd()
{
    skipSpace();
    if (m_p != m_end) {
        fail("garbage after the document");
    }
}

void JSONScanner::fail(const char* what) const
{
    throw JSONCodingError(JSONCodingError::Code::dataCorrupted, QString(),
                          QStringLiteral("The data is not valid JSON: %1 at offset %2")
                              .arg(QLatin1StringView(what))
                              .arg(m_p - m_begin));
}

QDateTime JSONScanner::date(const Value& value, const QString& path)
{
    if (value.kind != Kind::string) {
        throw JSONCodingError(JSONCodingError::Code::typeMismatch, path,
                              QStringLiteral("Expected a date string"));
    }
    if (auto instant = instantOf(value)) {
        return *instant;
    }
    throw JSONCodingError(JSONCodingError::Code::dataCorrupted, path,
                          QStringLiteral("Invalid ISO-8601 date: ") + textOf(value));
}

std::optional<QDateTime> JSONScanner::instantOf(const Value& value)
{
    if (value.kind != Kind::string) {
        return std::nullopt;
    }
    if (value.textInPlace) {
        return ISO8601::date(value.inPlace);
    }
    return ISO8601::date(value.text);
}

QString JSONScanner::textOf(const Value& value)
{
    if (!value.textInPlace) {
        return value.text;
    }
    if (value.asciiInPlace) {
        return QString::fromLatin1(value.inPlace);
    }
    return TextUnits::utf8Text(value.inPlace);
}

QString JSONScanner::takeText(Value& value)
{
    if (!value.textInPlace) {
        return std::move(value.text);
    }
    return textOf(value);
}

JSONCodingError JSONScanner::typeMismatch(const QString& path, const char* expected, Kind found)
{
    const char* foundName = "nothing";
    switch (found) {
    case Kind::null:
        foundName = "null";
        break;
    case Kind::boolean:
        foundName = "a boolean";
        break;
    case Kind::number:
        foundName = "a number";
        break;
    case Kind::string:
        foundName = "a string";
        break;
    case Kind::array:
        foundName = "an array";
        break;
    case Kind::object:
        foundName = "an object";
        break;
    case Kind::absent:
        break;
    }
    return JSONCodingError(JSONCodingError::Code::typeMismatch, path,
                           QStringLiteral("Expected %1 but found %2")
                               .arg(QLatin1StringView(expected), QLatin1StringView(foundName)));
}

// MARK: - Containers

// `m_p` just after the opening quote of a key. The index of the key in
// `names`, or -1.
int JSONScanner::readKey(const std::string_view* names, int count)
{
    const char* const start = m_p;
    const char* const special = findQuoteBackslashOrHigh(m_p, m_end);
    if (special < m_end && *special == '"') {
        m_p = special + 1;
        return keyIndex(names, count, std::string_view(start, size_t(special - start)));
    }
    // No key a reader names holds more than ASCII, and a key with a byte above
    // it never equals one.
    QString key;
    readString(count > 0 ? &key : nullptr);
    if (std::any_of(start, m_p, [](char c) { return uchar(c) >= 0x80; })) {
        return -1;
    }
    return keyIndex(names, count, key);
}

// MARK: - Values

void JSONScanner::readValue(Value* into)
{
    Kind kind = Kind::null;
    switch (peek()) {
    case '"':
        ++m_p;
        if (into) {
            readStringValue(*into);
        } else {
            readString(nullptr);
        }
        kind = Kind::string;
        break;
    case '{':
        readObject(nullptr, 0, [](int) {});
        kind = Kind::object;
        break;
    case '[':
        readArray([this] { readValue(nullptr); });
        kind = Kind::array;
        break;
    case 't':
        readLiteral("true", 4);
        kind = Kind::boolean;
        if (into) {
            into->boolean = true;
        }
        break;
    case 'f':
        readLiteral("false", 5);
        kind = Kind::boolean;
        if (into) {
            into->boolean = false;
        }
        break;
    case 'n':
        readLiteral("null", 4);
        kind = Kind::null;
        break;
    default:
        readNumber(into);
        kind = Kind::number;
        break;
    }
    if (into) {
        into->kind = kind;
    }
}

void JSONScanner::readLiteral(const char* literal, qsizetype length)
{
    if (m_end - m_p < length || std::memcmp(m_p, literal, size_t(length)) != 0) {
        fail("unknown literal");
    }
    m_p += length;
}

// The number's text is what the general reader takes for one: an optional
// minus, a single zero or any digits, a fraction of any digits, an exponent;
// it must then read as a whole.
void JSONScanner::readNumber(Value* into)
{
    const char* const start = m_p;
    bool plainInteger = true;
    if (m_p < m_end && *m_p == '-') {
        ++m_p;
    }
    if (m_p < m_end && *m_p == '0') {
        ++m_p;
    } else {
        while (m_p < m_end && isDigit(*m_p)) {
            ++m_p;
        }
    }
    if (m_p < m_end && *m_p == '.') {
        plainInteger = false;
        ++m_p;
        while (m_p < m_end && isDigit(*m_p)) {
            ++m_p;
        }
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        plainInteger = false;
        ++m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-')) {
            ++m_p;
        }
        while (m_p < m_end && isDigit(*m_p)) {
            ++m_p;
        }
    }
    if (m_p >= m_end) {
        fail("the document ends in a number");
    }
    if (plainInteger) {
        qint64 integer = 0;
        const auto [end, error] = std::from_chars(start, m_p, integer);
        if (error == std::errc() && end == m_p) {
            if (into) {
                into->integral = true;
                into->integer = integer;
                into->number = double(integer);
            }
            return;
        }
    }
    double number = 0;
    const auto [end, error] = std::from_chars(start, m_p, number);
    // Out of range covers infinities and a number that rounds to zero.
    if (error != std::errc() || end != m_p) {
        const char* const after = m_p;
        m_p = start;
        if (after == start) {
            fail("expected a value");
        }
        fail("invalid number");
    }
    if (!into) {
        return;
    }
    constexpr double twoTo63 = 9223372036854775808.0;
    if (std::trunc(number) == number && number >= -twoTo63 && number < twoTo63) {
        into->integral = true;
        into->integer = qint64(number);
        into->number = double(into->integer);
    } else {
        into->integral = false;
        into->number = number;
    }
}

// `m_p` just after the opening quote. For a string without escapes, its
// closing quote, with `ascii` telling whether every byte is ASCII (the others
// are checked to be UTF-8); null for a string with escapes, which the slow
// way reads.
const char* JSONScanner::plainStringEnd(bool& ascii)
{
    const char* const special = findQuoteBackslashOrHigh(m_p, m_end);
    if (special < m_end && *special == '"') {
        ascii = true;
        return special;
    }
    if (special < m_end && *special != '\\') {
        const char* const quote = findQuoteOrBackslash(special, m_end);
        if (quote < m_end && *quote == '"') {
            if (!isValidUtf8(special, quote)) {
                m_p = special;
                fail("invalid UTF-8 in a string");
            }
            ascii = false;
            return quote;
        }
    }
    return nullptr;
}

// `m_p` just after the opening quote; leaves it after the closing one.
void JSONScanner::readString(QString* into)
{
    const char* const start = m_p;
    bool ascii = false;
    if (const char* const quote = plainStringEnd(ascii)) {
        if (into) {
            const QByteArrayView bytes(start, quote - start);
            *into = ascii ? QString::fromLatin1(bytes) : TextUnits::utf8Text(bytes);
        }
        m_p = quote + 1;
        return;
    }
    readEscapedString(into);
}

// The same for a kept value, left in place when the reader asked for that.
void JSONScanner::readStringValue(Value& into)
{
    into.textInPlace = false;
    if (!m_textsInPlace) {
        readString(&into.text);
        return;
    }
    const char* const start = m_p;
    bool ascii = false;
    if (const char* const quote = plainStringEnd(ascii)) {
        into.textInPlace = true;
        into.asciiInPlace = ascii;
        into.inPlace = QByteArrayView(start, quote - start);
        m_p = quote + 1;
        return;
    }
    if (!readEscapedUtf8(into)) {
        readEscapedString(&into.text);
    }
}

namespace {

void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(char(0xC0 | (codePoint >> 6)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(char(0xE0 | (codePoint >> 12)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (codePoint >> 18)));
        out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

// `m_p` just after the opening quote of a string with escapes: unescapes it
// into the reader's UTF-8 buffer, where `into` keeps it in place, and leaves
// `m_p` after the closing quote. Runs without escapes are checked and copied
// whole. False, with `m_p` and the buffer as they were, for a text that UTF-8
// cannot hold as the slow way reads it (see Value); that way reads it then.
bool JSONScanner::readEscapedUtf8(Value& into)
{
    std::string& out = *m_unescaped;
    const char* const start = m_p;
    const size_t from = out.size();
    const auto giveUp = [&] {
        m_p = start;
        out.resize(from);
        return false;
    };
    bool ascii = true;
    for (;;) {
        const char* const special = findQuoteOrBackslash(m_p, m_end);
        for (const char* p = findQuoteBackslashOrHigh(m_p, special); p < special;
             p = findQuoteBackslashOrHigh(p, special)) {
            const char* const sequence = p;
            char32_t ignored = 0;
            if (!decodeUtf8(p, special, ignored)) {
                m_p = sequence;
                fail("invalid UTF-8 in a string");
            }
            ascii = false;
        }
        // Never more than the document's bytes read so far (see
        // keepTextsInPlace); checked all the same, since a move of the
        // buffer would leave the values read before pointing nowhere.
        if (out.capacity() - out.size() < size_t(special - m_p) + 4) {
            return giveUp();
        }
        out.append(m_p, size_t(special - m_p));
        m_p = special;
        if (m_p >= m_end) {
            fail("unterminated string");
        }
        if (*m_p == '"') {
            ++m_p;
            break;
        }
        ++m_p;
        if (m_p >= m_end) {
            fail("unterminated string");
        }
        if (*m_p != 'u') {
            const char16_t unit = escaped();
            ascii = ascii && unit < 0x80;
            appendUtf8(out, unit);
            continue;
        }
        ++m_p;
        const quint16 unit = unicodeEscape();
        if (QChar::isLowSurrogate(unit)) {
            return giveUp();
        }
        if (QChar::isHighSurrogate(unit)) {
            // A pair only when the low half follows at once.
            if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u') {
                return giveUp();
            }
            m_p += 2;
            const quint16 low = unicodeEscape();
            if (!QChar::isLowSurrogate(low)) {
                return giveUp();
            }
            appendUtf8(out, QChar::surrogateToUcs4(char16_t(unit), char16_t(low)));
            ascii = false;
            continue;
        }
        ascii = ascii && unit < 0x80;
        appendUtf8(out, unit);
    }
    const std::string_view text(out.data() + from, out.size() - from);
    into.textInPlace = true;
    into.asciiInPlace = ascii;
    into.inPlace = QByteArrayView(text.data(), qsizetype(text.size()));
    return true;
}

// The slow way, one character at a time: escapes, and everything that must be
// checked on the way.
void JSONScanner::readEscapedString(QString* into)
{
    std::u16string& units = m_units;
    units.clear();
    for (;;) {
        if (m_p >= m_end) {
            fail("unterminated string");
        }
        const char c = *m_p;
        if (c == '"') {
            ++m_p;
            break;
        }
        if (c == '\\') {
            ++m_p;
            if (m_p >= m_end) {
                fail("unterminated string");
            }
            units.push_back(escaped());
        } else if (uchar(c) < 0x80) {
            units.push_back(char16_t(uchar(c)));
            ++m_p;
        } else {
            char32_t codePoint = 0;
            if (!decodeUtf8(m_p, m_end, codePoint)) {
                fail("invalid UTF-8 in a string");
            }
            if (codePoint >= 0x10000) {
                units.push_back(char16_t(0xD800 + ((codePoint - 0x10000) >> 10)));
                units.push_back(char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
            } else {
                units.push_back(char16_t(codePoint));
            }
        }
    }
    if (into) {
        *into = QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
    }
}

// `m_p` at the character after a backslash. An escape the format does not
// name stands for that byte itself, as the general reader has it; a "\u"
// escape is one UTF-16 unit, so a lone surrogate stays as it is.
char16_t JSONScanner::escaped()
{
    const char c = *m_p++;
    switch (c) {
    case 'b':
        return u'\b';
    case 'f':
        return u'\f';
    case 'n':
        return u'\n';
    case 'r':
        return u'\r';
    case 't':
        return u'\t';
    case 'u':
        return char16_t(unicodeEscape());
    default:
        return char16_t(uchar(c));
    }
}

// `m_p` at the four hexadecimal digits of a "\\u" escape; leaves it after them.
quint16 JSONScanner::unicodeEscape()
{
    if (m_end - m_p < 4) {
        fail("incomplete \\u escape");
    }
    // Unsigned, so that no sign is taken for a digit.
    quint16 unit = 0;
    const auto [end, error] = std::from_chars(m_p, m_p + 4, unit, 16);
    if (error != std::errc() || end != m_p + 4) {
        fail("invalid \\u escape");
    }
    m_p += 4;
    return unit;
}

} // namespace jg
