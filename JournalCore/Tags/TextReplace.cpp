#include "JournalCore/Tags/TextReplace.h"

#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <mutex>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unordered_map>

namespace jg::TextReplace {

namespace {

// The process-wide table of lower-case keys. Both maps only grow. The lock
// is taken once per thread and non-ASCII scalar (up to the bound each thread
// remembers) and never while matching.
class LockedCache {
public:
    quint32 key(char32_t scalar)
    {
        std::lock_guard guard(m_lock);
        if (const auto found = m_keys.find(scalar); found != m_keys.end()) {
            return found->second;
        }
        const std::u32string lower = lowercased(scalar);
        quint32 key = 0;
        if (lower.size() == 1) {
            key = quint32(lower.front());
        } else if (const auto expanded = m_expanded.find(lower); expanded != m_expanded.end()) {
            key = expanded->second;
        } else {
            // Above every scalar value, so never equal to a one-scalar key.
            key = 0x110000U + quint32(m_expanded.size());
            m_expanded.emplace(lower, key);
        }
        m_keys.emplace(scalar, key);
        return key;
    }

private:
    // The default lower-case mapping of the scalar standing alone (no
    // context rule such as the final sigma applies).
    static std::u32string lowercased(char32_t scalar)
    {
        UChar source[2];
        int32_t sourceLength = 0;
        UBool isError = false;
        U16_APPEND(source, sourceLength, 2, UChar32(scalar), isError);
        UChar lower[8];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strToLower(lower, 8, source, sourceLength, "", &status);
        if (isError || U_FAILURE(status)) {
            return std::u32string(1, scalar);
        }
        std::u32string result;
        for (int32_t i = 0; i < length;) {
            UChar32 c = 0;
            U16_NEXT(lower, i, length, c);
            result.push_back(char32_t(c));
        }
        return result;
    }

    std::mutex m_lock;
    std::unordered_map<char32_t, quint32> m_keys;
    std::unordered_map<std::u32string, quint32> m_expanded;
};

LockedCache& lowercaseCache()
{
    static LockedCache cache;
    return cache;
}

bool isWordCharacter(char32_t scalar)
{
    if (scalar == U'_') {
        return true;
    }
    switch (u_charType(UChar32(scalar))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

QString textOf(const std::u32string& scalars, size_t from, size_t to)
{
    return QString::fromUcs4(scalars.data() + from, qsizetype(to - from));
}

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The scalar's key under the matching rule.
quint32 keyOf(char32_t scalar, bool matchCase)
{
    if (matchCase) {
        return quint32(scalar);
    }
    if (scalar < 0x80) {
        return scalar >= U'A' && scalar <= U'Z' ? quint32(scalar) + 0x20 : quint32(scalar);
    }
    return lowercaseKey(scalar);
}

// The scalar that starts at UTF-16 offset `at` and how many units it takes;
// a lone surrogate reads as U+FFFD, as `scalars` gives it.
inline std::pair<char32_t, qsizetype> scalarAt(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    if (!QChar::isSurrogate(unit)) {
        return {unit, 1};
    }
    if (QChar::isHighSurrogate(unit) && at + 1 < text.size() &&
        QChar::isLowSurrogate(text[at + 1].unicode())) {
        return {QChar::surrogateToUcs4(unit, text[at + 1].unicode()), 2};
    }
    return {U'\uFFFD', 1};
}

// The scalar that ends just before UTF-16 offset `at` (above 0).
char32_t scalarBefore(QStringView text, qsizetype at)
{
    const char16_t unit = text[at - 1].unicode();
    if (QChar::isLowSurrogate(unit) && at >= 2 && QChar::isHighSurrogate(text[at - 2].unicode())) {
        return QChar::surrogateToUcs4(text[at - 2].unicode(), unit);
    }
    return QChar::isSurrogate(unit) ? U'\uFFFD' : char32_t(unit);
}

} // namespace

bool isEligible(const Entry& entry)
{
    return !entry.deleted && PipelineStages::isTerminal(entry.pipeline.stage);
}

std::u32string scalars(QStringView text)
{
    std::u32string result;
    result.reserve(size_t(text.size()));
    for (qsizetype at = 0; at < text.size();) {
        const auto [scalar, units] = scalarAt(text, at);
        result.push_back(scalar);
        at += units;
    }
    return result;
}

QString nfc(const QString& text)
{
    if (isAscii(text)) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return text;
    }
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(text.utf16()),
                                    int32_t(text.size()));
    const icu::UnicodeString normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status)) {
        return text;
    }
    return QString(reinterpret_cast<const QChar*>(normalized.getBuffer()), normalized.length());
}

quint32 lowercaseKey(char32_t scalar)
{
    // Each thread remembers the keys it was given, so that threads folding
    // side by side do not queue on the shared table's lock at every scalar.
    // A key never changes once the shared table has given it. The threads
    // live as long as the process, so each remembers a bounded number.
    constexpr size_t rememberedKeys = 65'536;
    thread_local std::unordered_map<char32_t, quint32> known;
    if (const auto found = known.find(scalar); found != known.end()) {
        return found->second;
    }
    const quint32 key = lowercaseCache().key(scalar);
    if (known.size() < rememberedKeys) {
        known.emplace(scalar, key);
    }
    return key;
}

Folded::Folded(const QString& normalized, bool matchCase)
    : original(scalars(normalized)), matchCase(matchCase)
{
    keys.reserve(original.size());
    for (const char32_t scalar : original) {
        if (scalar >= 0x300) {
            m_simple = false;
        }
        keys.push_back(keyOf(scalar, matchCase));
    }
}

bool Folded::isCharacterBoundary(qsizetype offset) const
{
    const auto size = qsizetype(original.size());
    if (offset <= 0 || offset >= size) {
        return true;
    }
    // Below U+0300 on both sides only CR LF holds together, so most offsets
    // are answered without the break iterator.
    const char32_t previous = original[size_t(offset) - 1];
    const char32_t next = original[size_t(offset)];
    if (m_simple || (previous < 0x300 && next < 0x300)) {
        return !(previous == U'\r' && next == U'\n');
    }
    // Only the offsets of hits are asked about: the break iterator decides
    // each from the text around it rather than breaking the whole field.
    if (!m_utf16) {
        m_utf16 = textOf(original, 0, original.size());
        if (m_utf16->size() != size) {
            m_unitOffsets.reserve(original.size() + 1);
            qsizetype unit = 0;
            for (const char32_t scalar : original) {
                m_unitOffsets.push_back(unit);
                unit += scalar > 0xFFFF ? 2 : 1;
            }
            m_unitOffsets.push_back(unit);
        }
    }
    const qsizetype unit = m_unitOffsets.empty() ? offset : m_unitOffsets[size_t(offset)];
    return TextUnits::isCharacterBoundary(*m_utf16, unit);
}

QList<ScalarRange> matches(const Folded& find, const Folded& text, bool wholeWords)
{
    QList<ScalarRange> found;
    const size_t m = find.keys.size();
    const size_t n = text.keys.size();
    if (m == 0 || m > n) {
        return found;
    }
    const quint32* pattern = find.keys.data();
    const quint32* keys = text.keys.data();
    size_t i = 0;
    while (i <= n - m) {
        if (keys[i] != pattern[0] || !std::equal(pattern + 1, pattern + m, keys + i + 1)) {
            ++i;
            continue;
        }
        const bool touchesWord = wholeWords && ((i > 0 && isWordCharacter(text.original[i - 1])) ||
                                                (i + m < n && isWordCharacter(text.original[i + m])));
        if (touchesWord || !text.isCharacterBoundary(qsizetype(i)) ||
            !text.isCharacterBoundary(qsizetype(i + m))) {
            ++i;
            continue;
        }
        found.append({qsizetype(i), qsizetype(i + m)});
        i += m;
    }
    return found;
}

QList<ScalarRange> matches(const Folded& find, const QString& normalized, bool wholeWords)
{
    const QString& pattern = find.asciiText();
    if (pattern.isEmpty()) {
        return matches(find, Folded(normalized, find.matchCase), wholeWords);
    }
    const Qt::CaseSensitivity sensitivity = find.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!isAscii(normalized)) {
        // Qt's case folding takes every scalar whose lower-case key is an
        // ASCII letter to that letter (the Kelvin sign is gone after NFC), so
        // a text Qt finds no occurrence in has no match either.
        if (!normalized.contains(pattern, sensitivity)) {
            return {};
        }
        return matches(find, Folded(normalized, find.matchCase), wholeWords);
    }
    QList<ScalarRange> found;
    const QStringView text(normalized);
    const qsizetype m = pattern.size();
    const qsizetype n = text.size();
    const auto isWord = [&text](qsizetype at) {
        return isWordCharacter(char32_t(text[at].unicode()));
    };
    // CR LF is the one ASCII pair that holds together as one character.
    const auto splitsLineBreak = [&text, n](qsizetype at) {
        return at > 0 && at < n && text[at - 1] == u'\r' && text[at] == u'\n';
    };
    qsizetype i = text.indexOf(pattern, 0, sensitivity);
    while (i >= 0) {
        const bool touchesWord = wholeWords && ((i > 0 && isWord(i - 1)) || (i + m < n && isWord(i + m)));
        if (touchesWord || splitsLineBreak(i) || splitsLineBreak(i + m)) {
            i = text.indexOf(pattern, i + 1, sensitivity);
            continue;
        }
        found.append({i, i + m});
        i = text.indexOf(pattern, i + m, sensitivity);
    }
    return found;
}

std::optional<qsizetype> matchAt(const Folded& find, QStringView normalized, qsizetype at, bool wholeWords)
{
    if (find.keys.empty()) {
        return std::nullopt;
    }
    const qsizetype size = normalized.size();
    qsizetype end = at;
    for (const quint32 key : find.keys) {
        if (end >= size) {
            return std::nullopt;
        }
        const auto [scalar, units] = scalarAt(normalized, end);
        if (keyOf(scalar, find.matchCase) != key) {
            return std::nullopt;
        }
        end += units;
    }
    const bool touchesWord = wholeWords && ((at > 0 && isWordCharacter(scalarBefore(normalized, at))) ||
                                            (end < size && isWordCharacter(scalarAt(normalized, end).first)));
    if (touchesWord || !TextUnits::isCharacterBoundary(normalized, at) ||
        !TextUnits::isCharacterBoundary(normalized, end)) {
        return std::nullopt;
    }
    return end;
}

QList<ScalarRange> matches(const QString& find, const QString& text, bool matchCase, bool wholeWords)
{
    if (find.isEmpty() || text.isEmpty()) {
        return {};
    }
    return matches(Folded(nfc(find), matchCase), Folded(nfc(text), matchCase), wholeWords);
}

Replaced replacing(const Folded& find, const QString& replacement, const QString& text, bool wholeWords)
{
    const Folded folded(nfc(text), find.matchCase);
    const QList<ScalarRange> found = matches(find, folded, wholeWords);
    if (found.isEmpty()) {
        return {text, 0};
    }
    const std::u32string insert = scalars(replacement);
    std::u32string result;
    result.reserve(folded.original.size() + insert.size() * size_t(found.size()));
    size_t from = 0;
    for (const ScalarRange& range : found) {
        result.append(folded.original, from, size_t(range.start) - from);
        result.append(insert);
        from = size_t(range.end);
    }
    result.append(folded.original, from);
    return {nfc(textOf(result, 0, result.size())), found.size()};
}

Replaced replacing(const ReplaceQuery& query, const QString& text)
{
    if (query.find.isEmpty() || text.isEmpty()) {
        return {text, 0};
    }
    return replacing(Folded(nfc(query.find), query.matchCase), query.replacement, text, query.wholeWords);
}

ReplaceCounts counts(const ReplaceQuery& query, const Entry& entry)
{
    ReplaceCounts result;
    if (query.find.isEmpty() || !isEligible(entry)) {
        return result;
    }
    const Folded find(nfc(query.find), query.matchCase);
    for (const ReplaceField field : ReplaceFields::searched(query, entry)) {
        const std::optional<QString> value = ReplaceFields::value(field, entry);
        if (!value || value->isEmpty()) {
            continue;
        }
        const qsizetype found = matches(find, nfc(*value), query.wholeWords).size();
        if (found > 0) {
            result.insert(field, found);
        }
    }
    return result;
}

} // namespace jg::TextReplace
