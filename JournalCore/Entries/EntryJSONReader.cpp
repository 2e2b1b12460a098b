#include "JournalCore/Entries/EntryJSONReader.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Entries/JSONCoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <QLocale>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jg {

namespace {

// MARK: - Values

enum class Kind : quint8 { absent, null, boolean, number, string, object, array };

// The value of a key the record reads. Objects and arrays are kept only as
// their kind unless the record reads into them.
struct Value {
    Kind kind = Kind::absent;
    bool boolean = false;
    // A number that is a whole 64-bit integer, as the general reader keeps
    // it: "1.0", "1e3" and "-0" are integers, "9223372036854775808" is not.
    bool integral = false;
    qint64 integer = 0;
    double number = 0;
    QString text;
};

// The keys each record reads, in its declaration order.
namespace EntryKey {
enum : int {
    schemaVersion,
    id,
    createdAt,
    updatedAt,
    revision,
    deleted,
    title,
    source,
    client,
    duration,
    language,
    audio,
    attachments,
    transcript,
    summary,
    tags,
    mood,
    pipeline,
    count
};
constexpr std::string_view names[count] = {
    "schemaVersion", "id",         "createdAt", "updatedAt", "revision", "deleted",
    "title",         "source",     "client",    "duration",  "language", "audio",
    "attachments",   "transcript", "summary",   "tags",      "mood",     "pipeline",
};
} // namespace EntryKey

namespace AudioKey {
enum : int { fileName, byteSize, sha256, count };
constexpr std::string_view names[count] = {"fileName", "byteSize", "sha256"};
} // namespace AudioKey

namespace TranscriptKey {
enum : int { raw, tidy, provider, count };
constexpr std::string_view names[count] = {"raw", "tidy", "provider"};
} // namespace TranscriptKey

namespace AttachmentKey {
enum : int { fileName, kind, byteSize, sha256, width, height, addedAt, contentType, count };
constexpr std::string_view names[count] = {"fileName", "kind",   "byteSize", "sha256",
                                           "width",    "height", "addedAt",  "contentType"};
} // namespace AttachmentKey

namespace PipelineKey {
enum : int { stage, failedStage, attempts, lastError, updatedAt, count };
constexpr std::string_view names[count] = {"stage", "failedStage", "attempts", "lastError", "updatedAt"};
} // namespace PipelineKey

struct AttachmentItem {
    Kind kind = Kind::absent;
    Value fields[AttachmentKey::count];
};

// Everything of one document the record reads.
struct Document {
    Value entry[EntryKey::count];
    Value audio[AudioKey::count];
    Value transcript[TranscriptKey::count];
    Value pipeline[PipelineKey::count];
    std::vector<AttachmentItem> attachments;
    std::vector<Value> tags;
};

void reset(Value* values, int count)
{
    for (int i = 0; i < count; ++i) {
        values[i].kind = Kind::absent;
    }
}

int keyIndex(const std::string_view* names, int count, std::string_view key)
{
    for (int i = 0; i < count; ++i) {
        if (names[i] == key) {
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

// MARK: - Syntax

// The general reader's limit: deeper documents are refused, not read.
constexpr int maximumNesting = 1024;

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

class Parser {
public:
    Parser(QByteArrayView json, Document& document)
        : m_begin(json.data()), m_p(json.data()), m_end(json.data() + json.size()), m_document(document)
    {
    }

    void readDocument()
    {
        // A byte order mark is allowed once, before anything else.
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) {
            m_p += 3;
        }
        skipSpace();
        if (peek() == '{') {
            readEntry();
        } else if (peek() == '[') {
            readValue(nullptr);
            skipSpace();
            if (m_p != m_end) {
                fail("garbage after the document");
            }
            throw JSONCodingError(JSONCodingError::Code::typeMismatch, QString(),
                                  QStringLiteral("Expected a JSON object at the top level"));
        } else {
            fail("expected an object");
        }
        skipSpace();
        if (m_p != m_end) {
            fail("garbage after the document");
        }
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, QString(),
                              QStringLiteral("The data is not valid JSON: %1 at offset %2")
                                  .arg(QLatin1StringView(what))
                                  .arg(m_p - m_begin));
    }

    char peek() const { return m_p < m_end ? *m_p : '\0'; }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) {
            ++m_p;
        }
    }

    void enter()
    {
        if (++m_depth > maximumNesting) {
            fail("too deeply nested");
        }
    }

    // MARK: Containers

    // `m_p` at '{'. Calls `onKey(index)` with `m_p` at the value of each key
    // in `names`; the value must be consumed. Other values are checked and
    // skipped.
    template <class OnKey> void readObject(const std::string_view* names, int count, OnKey onKey)
    {
        if (!opens('}')) {
            return;
        }
        for (;;) {
            if (peek() != '"') {
                fail("expected a key");
            }
            ++m_p;
            const int index = readKey(names, count);
            skipSpace();
            if (peek() != ':') {
                fail("expected a colon");
            }
            ++m_p;
            skipSpace();
            if (index >= 0) {
                onKey(index);
            } else {
                readValue(nullptr);
            }
            if (!hasNext('}')) {
                return;
            }
        }
    }

    // `m_p` at '['. Calls `onItem()` with `m_p` at each item.
    template <class OnItem> void readArray(OnItem onItem)
    {
        if (!opens(']')) {
            return;
        }
        do {
            onItem();
        } while (hasNext(']'));
    }

    // `m_p` at the opening bracket of a container that ends with `close`.
    // False, past its end, when it is empty.
    bool opens(char close)
    {
        enter();
        ++m_p;
        skipSpace();
        if (peek() == close) {
            ++m_p;
            --m_depth;
            return false;
        }
        return true;
    }

    // After an item of a container that ends with `close`: true, at the
    // next item, after a comma; false, past the end, at the end.
    bool hasNext(char close)
    {
        skipSpace();
        if (peek() == ',') {
            ++m_p;
            skipSpace();
            return true;
        }
        if (peek() == close) {
            ++m_p;
            --m_depth;
            return false;
        }
        fail("expected a comma or the end of a container");
    }

    template <int count> void readRecord(const std::string_view (&names)[count], Value* fields)
    {
        reset(fields, count);
        readObject(names, count, [this, fields](int index) { readValue(&fields[index]); });
    }

    void readEntry()
    {
        Document& d = m_document;
        reset(d.entry, EntryKey::count);
        readObject(EntryKey::names, EntryKey::count, [this, &d](int index) {
            Value& slot = d.entry[index];
            const char next = peek();
            if (index == EntryKey::audio && next == '{') {
                readRecord(AudioKey::names, d.audio);
                slot.kind = Kind::object;
            } else if (index == EntryKey::transcript && next == '{') {
                readRecord(TranscriptKey::names, d.transcript);
                slot.kind = Kind::object;
            } else if (index == EntryKey::pipeline && next == '{') {
                readRecord(PipelineKey::names, d.pipeline);
                slot.kind = Kind::object;
            } else if (index == EntryKey::attachments && next == '[') {
                readAttachments();
                slot.kind = Kind::array;
            } else if (index == EntryKey::tags && next == '[') {
                readTags();
                slot.kind = Kind::array;
            } else {
                readValue(&slot);
            }
        });
    }

    void readAttachments()
    {
        std::vector<AttachmentItem>& items = m_document.attachments;
        items.clear();
        readArray([this, &items] {
            AttachmentItem& item = items.emplace_back();
            if (peek() == '{') {
                reset(item.fields, AttachmentKey::count);
                readObject(AttachmentKey::names, AttachmentKey::count,
                           [this, &item](int index) { readValue(&item.fields[index]); });
                item.kind = Kind::object;
            } else {
                Value value;
                readValue(&value);
                item.kind = value.kind;
            }
        });
    }

    void readTags()
    {
        std::vector<Value>& tags = m_document.tags;
        tags.clear();
        readArray([this, &tags] { readValue(&tags.emplace_back()); });
    }

    // MARK: Values

    // Reads any value; keeps it in `into` when given.
    void readValue(Value* into)
    {
        Kind kind = Kind::null;
        switch (peek()) {
        case '"':
            ++m_p;
            readString(into ? &into->text : nullptr);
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

    void readLiteral(const char* literal, qsizetype length)
    {
        if (m_end - m_p < length || std::memcmp(m_p, literal, size_t(length)) != 0) {
            fail("unknown literal");
        }
        m_p += length;
    }

    // The number's text is what the general reader takes for one: an
    // optional minus, a single zero or any digits, a fraction of any digits,
    // an exponent; it must then read as a whole.
    void readNumber(Value* into)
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

    // `m_p` just after the opening quote; leaves it after the closing one.
    void readString(QString* into)
    {
        const char* const start = m_p;
        const char* special = findQuoteBackslashOrHigh(m_p, m_end);
        if (special < m_end && *special == '"') {
            if (into) {
                *into = QString::fromLatin1(start, special - start);
            }
            m_p = special + 1;
            return;
        }
        if (special < m_end && *special != '\\') {
            const char* const quote = findQuoteOrBackslash(special, m_end);
            if (quote < m_end && *quote == '"') {
                if (!isValidUtf8(special, quote)) {
                    m_p = special;
                    fail("invalid UTF-8 in a string");
                }
                if (into) {
                    *into = QString::fromUtf8(start, quote - start);
                }
                m_p = quote + 1;
                return;
            }
        }
        readEscapedString(into);
    }

    // The slow way, one character at a time: escapes, and everything that
    // must be checked on the way.
    void readEscapedString(QString* into)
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

    // `m_p` at the character after a backslash. An escape the format does
    // not name stands for that byte itself, as the general reader has it; a
    // "\u" escape is one UTF-16 unit, so a lone surrogate stays as it is.
    char16_t escaped()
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
        case 'u': {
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
            return char16_t(unit);
        }
        default:
            return char16_t(uchar(c));
        }
    }

    // `m_p` just after the opening quote of a key. The index of the key in
    // `names`, or -1.
    int readKey(const std::string_view* names, int count)
    {
        const char* const start = m_p;
        const char* const special = findQuoteBackslashOrHigh(m_p, m_end);
        if (special < m_end && *special == '"') {
            m_p = special + 1;
            return keyIndex(names, count, std::string_view(start, size_t(special - start)));
        }
        // No known key holds more than ASCII, and a key with a byte above it
        // never equals one: the general reader compares the stored bytes, so
        // even a leading byte order mark that its texts drop keeps a key apart.
        QString key;
        readString(count > 0 ? &key : nullptr);
        if (std::any_of(start, m_p, [](char c) { return uchar(c) >= 0x80; })) {
            return -1;
        }
        return keyIndex(names, count, key);
    }

    const char* const m_begin;
    const char* m_p;
    const char* const m_end;
    Document& m_document;
    int m_depth = 0;
    std::u16string m_units;
};

// MARK: - Fields

const char* typeName(Kind kind)
{
    switch (kind) {
    case Kind::null:
        return "null";
    case Kind::boolean:
        return "a boolean";
    case Kind::number:
        return "a number";
    case Kind::string:
        return "a string";
    case Kind::array:
        return "an array";
    case Kind::object:
        return "an object";
    case Kind::absent:
        break;
    }
    return "nothing";
}

// Where a record sits: the root, a nested record, or an item of a list of
// records. The dotted path is only spelled out for an error.
struct Place {
    QLatin1StringView record;
    qsizetype index = -1;

    QString base() const
    {
        QString path = record;
        if (index >= 0) {
            path = JSONCoding::childPath(path, QString::number(index));
        }
        return path;
    }
    QString pathOf(QLatin1StringView key) const { return JSONCoding::childPath(base(), key); }
};

// Reads the fields of one record by the rules of every record.
class Fields {
public:
    template <int count>
    Fields(Value* values, const std::string_view (&names)[count], Place place)
        : m_values(values), m_names(names), m_place(place)
    {
    }

    QLatin1StringView name(int key) const { return {m_names[key].data(), qsizetype(m_names[key].size())}; }
    QString pathOf(int key) const { return m_place.pathOf(name(key)); }
    Value& at(int key) const { return m_values[key]; }
    bool has(int key) const { return at(key).kind != Kind::absent && at(key).kind != Kind::null; }

    [[noreturn]] void throwCorrupted(int key, const QString& description) const
    {
        throw JSONCodingError(JSONCodingError::Code::dataCorrupted, pathOf(key), description);
    }
    [[noreturn]] void throwTypeMismatch(int key, const char* expected) const
    {
        throwTypeMismatchAt(pathOf(key), expected, at(key).kind);
    }
    [[noreturn]] static void throwTypeMismatchAt(const QString& path, const char* expected, Kind found)
    {
        throw JSONCodingError(JSONCodingError::Code::typeMismatch, path,
                              QStringLiteral("Expected %1 but found %2")
                                  .arg(QLatin1StringView(expected), QLatin1StringView(typeName(found))));
    }

    Value& required(int key) const
    {
        Value& value = at(key);
        if (value.kind == Kind::absent) {
            throw JSONCodingError(JSONCodingError::Code::keyNotFound, pathOf(key),
                                  QStringLiteral("No value for the key \"%1\"").arg(name(key)));
        }
        if (value.kind == Kind::null) {
            throw JSONCodingError(JSONCodingError::Code::valueNotFound, pathOf(key),
                                  QStringLiteral("The key \"%1\" holds null").arg(name(key)));
        }
        return value;
    }

    QString text(int key) const
    {
        Value& value = required(key);
        if (value.kind != Kind::string) {
            throwTypeMismatch(key, "a string");
        }
        return std::move(value.text);
    }
    std::optional<QString> optionalText(int key) const
    {
        if (!has(key)) {
            return std::nullopt;
        }
        return text(key);
    }

    qint64 integer(int key) const
    {
        const Value& value = required(key);
        if (value.kind != Kind::number) {
            throwTypeMismatch(key, "an integer");
        }
        if (!value.integral) {
            throwCorrupted(key, QStringLiteral("The number %1 is not a 64-bit integer")
                                    .arg(QLocale::c().toString(value.number, 'g', 17)));
        }
        return value.integer;
    }
    std::optional<qint64> optionalInteger(int key) const
    {
        if (!has(key)) {
            return std::nullopt;
        }
        return integer(key);
    }

    double number(int key) const
    {
        const Value& value = required(key);
        if (value.kind != Kind::number) {
            throwTypeMismatch(key, "a number");
        }
        return value.number;
    }

    bool boolean(int key) const
    {
        const Value& value = required(key);
        if (value.kind != Kind::boolean) {
            throwTypeMismatch(key, "a boolean");
        }
        return value.boolean;
    }

    QDateTime date(int key) const
    {
        const Value& value = required(key);
        if (value.kind != Kind::string) {
            throw JSONCodingError(JSONCodingError::Code::typeMismatch, pathOf(key),
                                  QStringLiteral("Expected a date string"));
        }
        if (auto instant = ISO8601::date(value.text)) {
            return *instant;
        }
        throwCorrupted(key, QStringLiteral("Invalid ISO-8601 date: ") + value.text);
    }

    // A nested record or list: present, and of the kind named.
    void requireKind(int key, Kind kind) const
    {
        if (required(key).kind != kind) {
            throwTypeMismatch(key, kind == Kind::object ? "an object" : "an array");
        }
    }
    bool hasKind(int key, Kind kind) const
    {
        if (!has(key)) {
            return false;
        }
        requireKind(key, kind);
        return true;
    }

private:
    Value* m_values;
    const std::string_view* m_names;
    Place m_place;
};

PipelineStage stageOf(const Fields& fields, int key)
{
    const QString raw = fields.text(key);
    if (auto stage = PipelineStages::fromRawValue(raw)) {
        return *stage;
    }
    fields.throwCorrupted(key, QStringLiteral("Unknown pipeline stage \"%1\"").arg(raw));
}

AudioInfo audioFrom(Value* values)
{
    const Fields fields(values, AudioKey::names, {QLatin1StringView("audio")});
    AudioInfo info;
    info.fileName = fields.text(AudioKey::fileName);
    info.byteSize = fields.integer(AudioKey::byteSize);
    info.sha256 = fields.optionalText(AudioKey::sha256);
    return info;
}

Transcript transcriptFrom(Value* values)
{
    const Fields fields(values, TranscriptKey::names, {QLatin1StringView("transcript")});
    Transcript transcript;
    transcript.raw = fields.text(TranscriptKey::raw);
    transcript.tidy = fields.optionalText(TranscriptKey::tidy);
    transcript.provider = fields.optionalText(TranscriptKey::provider);
    return transcript;
}

AttachmentInfo attachmentFrom(AttachmentItem& item, qsizetype index)
{
    const Place place{QLatin1StringView("attachments"), index};
    if (item.kind != Kind::object) {
        Fields::throwTypeMismatchAt(place.base(), "an object", item.kind);
    }
    const Fields fields(item.fields, AttachmentKey::names, place);
    AttachmentInfo info;
    info.fileName = fields.text(AttachmentKey::fileName);
    info.kind = fields.text(AttachmentKey::kind);
    info.byteSize = fields.integer(AttachmentKey::byteSize);
    info.sha256 = fields.optionalText(AttachmentKey::sha256);
    info.width = fields.optionalInteger(AttachmentKey::width);
    info.height = fields.optionalInteger(AttachmentKey::height);
    info.addedAt = fields.date(AttachmentKey::addedAt);
    info.contentType = fields.optionalText(AttachmentKey::contentType);
    return info;
}

PipelineState pipelineFrom(Value* values)
{
    const Fields fields(values, PipelineKey::names, {QLatin1StringView("pipeline")});
    PipelineState state;
    state.stage = stageOf(fields, PipelineKey::stage);
    if (fields.has(PipelineKey::failedStage)) {
        state.failedStage = stageOf(fields, PipelineKey::failedStage);
    }
    state.attempts = fields.integer(PipelineKey::attempts);
    state.lastError = fields.optionalText(PipelineKey::lastError);
    state.updatedAt = fields.date(PipelineKey::updatedAt);
    return state;
}

// Keys are read in declaration order so the first problem is the one reported.
Entry entryFrom(Document& d)
{
    const Fields fields(d.entry, EntryKey::names, {});
    Entry entry;
    entry.schemaVersion = fields.integer(EntryKey::schemaVersion);
    entry.id = fields.text(EntryKey::id);
    entry.createdAt = fields.date(EntryKey::createdAt);
    entry.updatedAt = fields.date(EntryKey::updatedAt);
    entry.revision = fields.integer(EntryKey::revision);
    entry.deleted = fields.boolean(EntryKey::deleted);
    entry.title = fields.text(EntryKey::title);
    // Older files have no source; they were all recordings. A present text
    // must still be one we know.
    if (auto raw = fields.optionalText(EntryKey::source)) {
        const auto source = EntrySources::fromRawValue(*raw);
        if (!source) {
            fields.throwCorrupted(EntryKey::source, QStringLiteral("Unknown entry source \"%1\"").arg(*raw));
        }
        entry.source = *source;
    }
    entry.client = fields.optionalText(EntryKey::client);
    entry.duration = fields.number(EntryKey::duration);
    entry.language = fields.optionalText(EntryKey::language);
    if (fields.hasKind(EntryKey::audio, Kind::object)) {
        entry.audio = audioFrom(d.audio);
    }
    if (fields.hasKind(EntryKey::attachments, Kind::array)) {
        entry.attachments.reserve(qsizetype(d.attachments.size()));
        for (size_t i = 0; i < d.attachments.size(); ++i) {
            entry.attachments.append(attachmentFrom(d.attachments[i], qsizetype(i)));
        }
    }
    fields.requireKind(EntryKey::transcript, Kind::object);
    entry.transcript = transcriptFrom(d.transcript);
    entry.summary = fields.optionalText(EntryKey::summary);
    fields.requireKind(EntryKey::tags, Kind::array);
    entry.tags.reserve(qsizetype(d.tags.size()));
    for (size_t i = 0; i < d.tags.size(); ++i) {
        Value& tag = d.tags[i];
        if (tag.kind != Kind::string) {
            Fields::throwTypeMismatchAt(
                JSONCoding::childPath(fields.pathOf(EntryKey::tags), QString::number(qsizetype(i))),
                "a string", tag.kind);
        }
        entry.tags.append(std::move(tag.text));
    }
    entry.mood = fields.optionalText(EntryKey::mood);
    fields.requireKind(EntryKey::pipeline, Kind::object);
    entry.pipeline = pipelineFrom(d.pipeline);
    return entry;
}

} // namespace

Entry EntryJSONReader::read(QByteArrayView json)
{
    Document document;
    Parser(json, document).readDocument();
    return entryFrom(document);
}

template <> Entry JSONCoding::decode<Entry>(const QByteArray& data)
{
    return EntryJSONReader::read(data);
}

} // namespace jg
