#include "JournalCore/Search/EntrySearch.h"

#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <vector>

namespace jg::EntrySearch {

namespace {

std::atomic<std::uint64_t> foldedEntries{0};

const UChar* icuChars(QStringView text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

icu::UnicodeString toICU(QStringView text)
{
    return icu::UnicodeString(icuChars(text), static_cast<int32_t>(text.size()));
}

QString fromICU(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ICU's normalisers are process-wide singletons; the filtered one is built
// once and only read afterwards, which ICU allows from any thread.
struct Normalizers {
    const icu::Normalizer2* nfd = nullptr;
    const icu::Normalizer2* nfc = nullptr;
    icu::UnicodeSet widthForms;
    std::unique_ptr<icu::FilteredNormalizer2> widthFolder;

    Normalizers()
    {
        UErrorCode status = U_ZERO_ERROR;
        nfd = icu::Normalizer2::getNFDInstance(status);
        nfc = icu::Normalizer2::getNFCInstance(status);
        const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
        widthForms.applyPattern(u"[[:Decomposition_Type=Wide:][:Decomposition_Type=Narrow:]]", status);
        widthForms.freeze();
        if (U_FAILURE(status)) {
            throw std::runtime_error(std::string("search: ICU normalisers unavailable: ") +
                                     u_errorName(status));
        }
        widthFolder = std::make_unique<icu::FilteredNormalizer2>(*nfkd, widthForms);
    }
};

const Normalizers& normalizers()
{
    static const Normalizers instance;
    return instance;
}

QString foldWithICU(QStringView text)
{
    const Normalizers& n = normalizers();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2& widthFolder = *n.widthFolder;
    icu::UnicodeString folded = widthFolder.normalize(toICU(text), status);
    // Case folding may introduce combining marks (U+0130 folds to i and a dot
    // above), so it runs before the marks are stripped.
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString decomposed = n.nfd->normalize(folded, status);
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            stripped.append(c);
        }
        i += U16_LENGTH(c);
    }
    const icu::UnicodeString composed = n.nfc->normalize(stripped, status);
    if (U_FAILURE(status)) {
        return text.toString().toCaseFolded();
    }
    return fromICU(composed);
}

void appendFoldedASCII(QString& out, QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u));
    }
}

qsizetype nextNonASCII(QStringView text, qsizetype from)
{
    while (from < text.size() && text[from].unicode() < 0x80) {
        ++from;
    }
    return from;
}

qsizetype nextASCII(QStringView text, qsizetype from)
{
    while (from < text.size() && text[from].unicode() >= 0x80) {
        ++from;
    }
    return from;
}

// Journal text is mostly ASCII, which folds by lower-casing; only the runs of
// other characters go through ICU. Each run takes the ASCII character before
// it along, as that may be the base of combining marks in the run. No ASCII
// character composes with or reorders around what precedes it, so the pieces
// fold exactly as the whole text would.
void appendFolded(QString& out, QStringView text)
{
    qsizetype done = 0;
    while (done < text.size()) {
        const qsizetype other = nextNonASCII(text, done);
        if (other == text.size()) {
            appendFoldedASCII(out, text.mid(done));
            return;
        }
        const qsizetype runStart = std::max(done, other - 1);
        const qsizetype runEnd = nextASCII(text, other);
        appendFoldedASCII(out, text.mid(done, runStart - done));
        out.append(foldWithICU(text.mid(runStart, runEnd - runStart)));
        done = runEnd;
    }
}

// User-perceived characters of a text: their UTF-16 start offsets plus the
// text's end.
class Graphemes {
public:
    explicit Graphemes(QStringView text) : m_text(text), m_starts(TextUnits::characterStarts(text)) {}

    qsizetype count() const { return static_cast<qsizetype>(m_starts.size()) - 1; }
    qsizetype start(qsizetype k) const { return m_starts[static_cast<size_t>(k)]; }
    QStringView at(qsizetype k) const { return m_text.mid(start(k), start(k + 1) - start(k)); }
    // White space or a line break, judged by the character's first code point.
    bool isSeparator(qsizetype k) const { return u_isUWhiteSpace(firstCodePoint(at(k))); }
    // The character that holds the UTF-16 offset (the end offset maps to count()).
    qsizetype indexOfOffset(qsizetype offset) const
    {
        if (offset >= m_text.size()) {
            return count();
        }
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
        return static_cast<qsizetype>(it - m_starts.begin()) - 1;
    }

private:
    static char32_t firstCodePoint(QStringView character)
    {
        if (character.isEmpty()) {
            return 0;
        }
        const char16_t first = character[0].unicode();
        if (QChar::isHighSurrogate(first) && character.size() > 1 &&
            QChar::isLowSurrogate(character[1].unicode())) {
            return QChar::surrogateToUcs4(first, character[1].unicode());
        }
        return first;
    }

    QStringView m_text;
    std::vector<qsizetype> m_starts;
};

// The characters [from, to) split at separators and joined with single blanks,
// at most `limit` characters of the result.
QString normalized(const Graphemes& characters, qsizetype from, qsizetype to, qsizetype limit)
{
    QString out;
    qsizetype written = 0;
    bool pendingBlank = false;
    for (qsizetype k = from; k < to && written < limit; ++k) {
        if (characters.isSeparator(k)) {
            pendingBlank = written > 0;
            continue;
        }
        if (pendingBlank) {
            out.append(u' ');
            pendingBlank = false;
            if (++written == limit) {
                break;
            }
        }
        out.append(characters.at(k));
        ++written;
    }
    return out;
}

bool occursBytewise(const QByteArray& token, const QByteArray& text)
{
    if (token.size() > text.size()) {
        return false;
    }
    return memmem(text.constData(), static_cast<size_t>(text.size()), token.constData(),
                  static_cast<size_t>(token.size())) != nullptr;
}

// Offset of the first occurrence of a folded token in a folded text that
// starts and ends on character boundaries, or -1.
qsizetype firstOccurrence(QStringView token, QStringView foldedText)
{
    if (token.isEmpty()) {
        return 0;
    }
    for (qsizetype from = 0;;) {
        const qsizetype at = foldedText.indexOf(token, from);
        if (at < 0) {
            return -1;
        }
        if (TextUnits::isCharacterBoundary(foldedText, at) &&
            TextUnits::isCharacterBoundary(foldedText, at + token.size())) {
            return at;
        }
        from = at + 1;
    }
}

struct Token {
    QString text;
    QByteArray utf8;
    bool isPlain = false;
};

QList<Token> prepareTokens(const QString& query)
{
    QList<Token> tokens;
    for (const QString& text : tokenize(query)) {
        Token token{text, text.toUtf8(), false};
        token.isPlain = Folded::isPlainText(QByteArrayView(token.utf8));
        tokens.append(std::move(token));
    }
    return tokens;
}

bool holdsEveryToken(const Folded& folded, const QList<Token>& tokens)
{
    std::optional<QString> unicodeText;
    for (const Token& token : tokens) {
        if (token.isPlain && folded.isPlain) {
            if (!occursBytewise(token.utf8, folded.text)) {
                return false;
            }
            continue;
        }
        if (!unicodeText) {
            unicodeText = QString::fromUtf8(folded.text);
        }
        if (!occurs(token.text, *unicodeText)) {
            return false;
        }
    }
    return true;
}

bool isPlainCodePoint(char32_t c)
{
    return c <= 0x7F || (c >= 0xA0 && c <= 0xAC) || (c >= 0xAE && c <= 0xBF) ||
           (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20C0);
}

// A text folded character by character, remembering which character of the
// original each folded character came from, so that a hit found in the folded
// form can be shown in the original.
class FoldedCandidate {
public:
    explicit FoldedCandidate(const QString& original) : m_characters(original)
    {
        m_foldedStarts.reserve(static_cast<size_t>(m_characters.count()) + 1);
        for (qsizetype k = 0; k < m_characters.count(); ++k) {
            m_foldedStarts.push_back(m_folded.size());
            appendFolded(m_folded, m_characters.at(k));
        }
        m_foldedStarts.push_back(m_folded.size());
    }

    const QString& folded() const { return m_folded; }

    // The UTF-16 range of the original that a folded range came from.
    std::pair<qsizetype, qsizetype> originalRange(qsizetype foldedStart, qsizetype foldedLength) const
    {
        const qsizetype first = characterOf(foldedStart);
        const qsizetype last = foldedLength > 0 ? characterOf(foldedStart + foldedLength - 1) : first - 1;
        const qsizetype begin = m_characters.start(first);
        const qsizetype end = last >= first ? m_characters.start(last + 1) : begin;
        return {begin, end - begin};
    }

private:
    qsizetype characterOf(qsizetype foldedOffset) const
    {
        // The last character whose folded form starts at or before the offset;
        // characters that fold to nothing are passed over.
        const auto it = std::upper_bound(m_foldedStarts.begin(), m_foldedStarts.end() - 1, foldedOffset);
        return std::max<qsizetype>(0, static_cast<qsizetype>(it - m_foldedStarts.begin()) - 1);
    }

    Graphemes m_characters;
    QString m_folded;
    std::vector<qsizetype> m_foldedStarts;
};

} // namespace

Folded Folded::make(const QString& foldedText)
{
    Folded folded;
    folded.text = foldedText.toUtf8();
    folded.isPlain = isPlainText(QByteArrayView(folded.text));
    return folded;
}

bool Folded::isPlainText(QByteArrayView utf8)
{
    const auto highBit = [](char byte) {
        return (static_cast<unsigned char>(byte) & 0x80) != 0;
    };
    if (std::none_of(utf8.begin(), utf8.end(), highBit)) {
        return true;
    }
    return isPlainText(QStringView(QString::fromUtf8(utf8)));
}

bool Folded::isPlainText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (!isPlainCodePoint(c)) {
            return false;
        }
    }
    return true;
}

QString fold(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendFolded(out, text);
    return out;
}

QString searchableText(const Entry& entry)
{
    return entry.title + u'\n' + entry.transcript.tidy.value_or(QString()) + u'\n' + entry.transcript.raw +
           u'\n' + entry.tags.join(u' ') + u'\n' + entry.summary.value_or(QString());
}

Folded foldedSearchableText(const Entry& entry)
{
    foldedEntries.fetch_add(1, std::memory_order_relaxed);
    return Folded::make(fold(searchableText(entry)));
}

std::uint64_t foldedEntryCount()
{
    return foldedEntries.load(std::memory_order_relaxed);
}

QStringList tokenize(const QString& query)
{
    const QString folded = fold(query);
    const Graphemes characters(folded);
    QStringList tokens;
    qsizetype k = 0;
    while (k < characters.count()) {
        if (characters.isSeparator(k)) {
            ++k;
            continue;
        }
        const qsizetype begin = characters.start(k);
        while (k < characters.count() && !characters.isSeparator(k)) {
            ++k;
        }
        QStringView piece = QStringView(folded).mid(begin, characters.start(k) - begin);
        while (piece.startsWith(u'#')) {
            piece = piece.mid(1);
        }
        if (!piece.isEmpty()) {
            tokens.append(piece.toString());
        }
    }
    return tokens;
}

bool occurs(QStringView token, QStringView foldedText)
{
    return firstOccurrence(token, foldedText) >= 0;
}

QList<Entry> filter(const QList<Entry>& entries, const QString& query)
{
    const QList<Token> tokens = prepareTokens(query);
    if (tokens.isEmpty()) {
        return entries;
    }
    QList<Entry> matches;
    for (const Entry& entry : entries) {
        if (holdsEveryToken(foldedSearchableText(entry), tokens)) {
            matches.append(entry);
        }
    }
    return matches;
}

QList<DayGroup> groupByDay(const QList<Entry>& entries, const QTimeZone& timeZone)
{
    std::map<QDate, QList<Entry>, std::greater<>> days;
    for (const Entry& entry : entries) {
        days[entry.createdAt.toTimeZone(timeZone).date()].append(entry);
    }
    QList<DayGroup> groups;
    groups.reserve(static_cast<qsizetype>(days.size()));
    for (auto& [date, dayEntries] : days) {
        std::stable_sort(dayEntries.begin(), dayEntries.end(), [](const Entry& a, const Entry& b) {
            if (a.createdAt != b.createdAt) {
                return a.createdAt > b.createdAt;
            }
            return a.id > b.id;
        });
        groups.append(DayGroup{date.startOfDay(timeZone), std::move(dayEntries)});
    }
    return groups;
}

QString passage(const QString& text, qsizetype hitStart, qsizetype hitLength, int maxChars)
{
    const Graphemes characters(text);
    const qsizetype total = characters.count();
    if (maxChars >= total) {
        return normalized(characters, 0, total, std::numeric_limits<qsizetype>::max());
    }
    if (maxChars <= 2) {
        return normalized(characters, 0, total, std::max(0, maxChars));
    }

    const qsizetype budget = maxChars - 2;
    hitStart = std::clamp<qsizetype>(hitStart, 0, text.size());
    hitLength = std::clamp<qsizetype>(hitLength, 0, text.size() - hitStart);
    const qsizetype hitFirst = characters.indexOfOffset(hitStart);
    const qsizetype hitEnd =
        hitLength > 0 ? characters.indexOfOffset(hitStart + hitLength - 1) + 1 : hitFirst;
    const qsizetype hitChars = hitEnd - hitFirst;

    const qsizetype leadIn = (budget - std::min(budget, hitChars)) / 3;
    qsizetype windowStart = std::max<qsizetype>(0, hitFirst - leadIn);
    qsizetype windowEnd = std::min(windowStart + budget, total);
    if (windowEnd - windowStart < budget) {
        windowStart = std::max<qsizetype>(0, windowEnd - budget);
    }
    const bool cutAtStart = windowStart > 0;
    const bool cutAtEnd = windowEnd < total;

    // Begin and end on word boundaries where that keeps the hit whole.
    if (cutAtStart && windowStart < windowEnd) {
        for (qsizetype k = windowStart; k < windowEnd; ++k) {
            if (characters.isSeparator(k)) {
                if (k <= hitFirst) {
                    windowStart = k + 1;
                }
                break;
            }
        }
    }
    if (cutAtEnd) {
        for (qsizetype k = windowEnd - 1; k >= windowStart; --k) {
            if (characters.isSeparator(k)) {
                if (k >= hitEnd) {
                    windowEnd = k;
                }
                break;
            }
        }
    }

    QString result = normalized(characters, windowStart, windowEnd, budget);
    if (cutAtStart) {
        result.prepend(u'…');
    }
    if (cutAtEnd) {
        result.append(u'…');
    }
    return result;
}

Index::Source Index::Source::of(const Entry& entry)
{
    return Source{entry.revision,       entry.title, entry.transcript.tidy,
                  entry.transcript.raw, entry.tags,  entry.summary};
}

Index::Index(const QList<Entry>& entries)
{
    update(entries);
}

qsizetype Index::update(const QList<Entry>& entries)
{
    QHash<QString, Document> documents;
    documents.reserve(entries.size());
    QStringList ids;
    ids.reserve(entries.size());
    qsizetype folded = 0;
    for (const Entry& entry : entries) {
        if (documents.contains(entry.id)) {
            continue;
        }
        Source source = Source::of(entry);
        const auto old = m_documents.constFind(entry.id);
        if (old != m_documents.cend() && old->source == source) {
            documents.insert(entry.id, *old);
        } else {
            documents.insert(entry.id, Document{std::move(source), foldedSearchableText(entry)});
            ++folded;
        }
        ids.append(entry.id);
    }
    m_documents = std::move(documents);
    m_ids = std::move(ids);
    return folded;
}

QList<Entry> Index::filter(const QList<Entry>& entries, const QString& query) const
{
    const QList<Token> tokens = prepareTokens(query);
    if (tokens.isEmpty()) {
        return entries;
    }
    QList<Entry> matches;
    for (const Entry& entry : entries) {
        const auto document = m_documents.constFind(entry.id);
        const bool current = document != m_documents.cend() && document->source == Source::of(entry);
        const bool match = current ? holdsEveryToken(document->folded, tokens)
                                   : holdsEveryToken(foldedSearchableText(entry), tokens);
        if (match) {
            matches.append(entry);
        }
    }
    return matches;
}

QStringList Index::filter(const QString& query) const
{
    const QList<Token> tokens = prepareTokens(query);
    if (tokens.isEmpty()) {
        return m_ids;
    }
    QStringList matches;
    for (const QString& id : m_ids) {
        const auto document = m_documents.constFind(id);
        if (document != m_documents.cend() && holdsEveryToken(document->folded, tokens)) {
            matches.append(id);
        }
    }
    return matches;
}

std::optional<QString> Index::snippet(const QString& id, const QString& query, int maxChars) const
{
    const auto document = m_documents.constFind(id);
    if (document == m_documents.cend() || maxChars < 1) {
        return std::nullopt;
    }
    const Source& source = document->source;
    const QString tidy = TextUnits::trimmedWhiteSpace(source.tidy.value_or(QString())).toString();
    QStringList candidates;
    for (const QString& candidate :
         {tidy.isEmpty() ? source.raw : tidy, source.summary.value_or(QString()), source.raw}) {
        if (!TextUnits::isBlank(candidate)) {
            candidates.append(candidate);
        }
    }
    if (candidates.isEmpty()) {
        return std::nullopt;
    }

    const QStringList tokens = tokenize(query);
    if (!tokens.isEmpty()) {
        for (const QString& candidate : candidates) {
            const FoldedCandidate folded(candidate);
            qsizetype earliest = -1;
            qsizetype earliestLength = 0;
            for (const QString& token : tokens) {
                const qsizetype at = firstOccurrence(token, folded.folded());
                if (at >= 0 && (earliest < 0 || at < earliest)) {
                    earliest = at;
                    earliestLength = token.size();
                }
            }
            if (earliest >= 0) {
                const auto [start, length] = folded.originalRange(earliest, earliestLength);
                return passage(candidate, start, length, maxChars);
            }
        }
    }
    return passage(candidates.first(), 0, 0, maxChars);
}

} // namespace jg::EntrySearch
