#include "JournalCore/Search/EntrySearch.h"

#include "JournalCore/Search/ByteSearch.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unordered_map>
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
    icu::UnicodeSet nonspacingMarks;
    std::unique_ptr<icu::FilteredNormalizer2> widthFolder;

    Normalizers()
    {
        UErrorCode status = U_ZERO_ERROR;
        nfd = icu::Normalizer2::getNFDInstance(status);
        nfc = icu::Normalizer2::getNFCInstance(status);
        const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
        widthForms.applyPattern(u"[[:Decomposition_Type=Wide:][:Decomposition_Type=Narrow:]]", status);
        widthForms.freeze();
        nonspacingMarks.applyPattern(u"[:Mn:]", status);
        nonspacingMarks.freeze();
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
    // The stretches between marks are copied whole.
    const UChar* units = decomposed.getBuffer();
    const int32_t length = decomposed.length();
    const int32_t firstMark = n.nonspacingMarks.span(units, length, USET_SPAN_NOT_CONTAINED);
    icu::UnicodeString stripped;
    if (firstMark < length) {
        stripped.append(units, 0, firstMark);
        for (int32_t i = firstMark; i < length;) {
            i += n.nonspacingMarks.span(units + i, length - i, USET_SPAN_CONTAINED);
            const int32_t kept = n.nonspacingMarks.span(units + i, length - i, USET_SPAN_NOT_CONTAINED);
            stripped.append(units, i, kept);
            i += kept;
        }
    }
    const icu::UnicodeString composed = n.nfc->normalize(firstMark < length ? stripped : decomposed, status);
    if (U_FAILURE(status)) {
        return text.toString().toCaseFolded();
    }
    return fromICU(composed);
}

// Every code unit below the combining marks (U+0300) is a character of its
// own that neither combines nor composes with its neighbours, so a text of
// them folds character by character. Most of a journal that is not ASCII is
// Latin letters with their accents precomposed, and these fold from a table
// the normalisers fill once.
constexpr char16_t firstCombiningMark = 0x300;

struct LatinFolds {
    std::array<QString, firstCombiningMark> folds;
    // The same folds in UTF-8, and the longest of them.
    std::array<QByteArray, firstCombiningMark> utf8Folds;
    qsizetype longestUtf8 = 0;

    LatinFolds()
    {
        for (char16_t unit = 0; unit < firstCombiningMark; ++unit) {
            folds[unit] = foldWithICU(QStringView(&unit, 1));
            utf8Folds[unit] = folds[unit].toUtf8();
            longestUtf8 = std::max(longestUtf8, utf8Folds[unit].size());
        }
    }
};

const LatinFolds& latinFolds()
{
    static const LatinFolds table;
    return table;
}

// Appends the fold of a run of characters below U+0300 from the table; a run
// holding any other character is left to the normalisers (false, nothing
// appended).
bool appendFoldedLatin(QString& out, QStringView run)
{
    const auto isLatin = [](QChar c) {
        return c.unicode() < firstCombiningMark;
    };
    if (!std::all_of(run.begin(), run.end(), isLatin)) {
        return false;
    }
    const std::array<QString, firstCombiningMark>& folds = latinFolds().folds;
    for (const QChar c : run) {
        out.append(folds[c.unicode()]);
    }
    return true;
}

void appendFoldedASCII(QString& out, QStringView text)
{
    // Written through a pointer in one pass, which the compiler vectorises:
    // this is where most of a journal's text is folded.
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char16_t* written = reinterpret_cast<char16_t*>(out.data()) + at;
    const char16_t* read = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = read[i];
        written[i] = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
    }
}

qsizetype nextNonASCII(QStringView text, qsizetype from)
{
    const char16_t* units = text.utf16();
#if defined(__SSE2__)
    // Eight units at a time: most of a journal is ASCII.
    const __m128i highBits = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; from + 8 <= text.size(); from += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from));
        const auto ascii = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, highBits), _mm_setzero_si128())));
        if (ascii != 0xFFFF) {
            return from + __builtin_ctz(~ascii) / 2;
        }
    }
#endif
    while (from < text.size() && units[from] < 0x80) {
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

// Where a piece of the folded text came from: folded UTF-16 offset `folded`
// starts the fold of original offset `original`. In an ASCII piece
// (`oneToOne`) offsets correspond one to one; another piece folded as a whole.
struct FoldedPiece {
    qsizetype original = 0;
    qsizetype folded = 0;
    bool oneToOne = true;
};

// Journal text is mostly ASCII, which folds by lower-casing; only the runs of
// other characters go through ICU. Each run takes the ASCII character before
// it along, as that may be the base of combining marks in the run. No ASCII
// character composes with or reorders around what precedes it, so the pieces
// fold exactly as the whole text would.
// `pieces`, when given, learns where each piece came from; `originalBase` is
// the offset of `text` in the original it is part of.
void appendFolded(QString& out, QStringView text, std::vector<FoldedPiece>* pieces = nullptr,
                  qsizetype originalBase = 0)
{
    const auto piece = [&](qsizetype original, bool oneToOne) {
        if (pieces) {
            pieces->push_back(FoldedPiece{originalBase + original, out.size(), oneToOne});
        }
    };
    qsizetype done = 0;
    while (done < text.size()) {
        const qsizetype other = nextNonASCII(text, done);
        if (other == text.size()) {
            piece(done, true);
            appendFoldedASCII(out, text.mid(done));
            return;
        }
        const qsizetype runStart = std::max(done, other - 1);
        const qsizetype runEnd = nextASCII(text, other);
        if (runStart > done) {
            piece(done, true);
            appendFoldedASCII(out, text.mid(done, runStart - done));
        }
        piece(runStart, false);
        const QStringView run = text.mid(runStart, runEnd - runStart);
        if (!appendFoldedLatin(out, run)) {
            out.append(foldWithICU(run));
        }
        done = runEnd;
    }
}

// The first offset from `from` on where a text may be cut so that folding the
// two parts one after the other gives the fold of the whole: between two ASCII
// characters (no run of other characters reaches over it), or the end.
qsizetype foldingCut(QStringView text, qsizetype from)
{
    from = std::max<qsizetype>(from, 1);
    while (from < text.size() && !(text[from - 1].unicode() < 0x80 && text[from].unicode() < 0x80)) {
        ++from;
    }
    return std::min(from, text.size());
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

bool isASCII(char byte)
{
    return (static_cast<unsigned char>(byte) & 0x80) == 0;
}

// The number of UTF-16 units of the UTF-8 bytes [from, to).
qsizetype utf16Length(const char* bytes, qsizetype from, qsizetype to)
{
    qsizetype units = 0;
    for (qsizetype i = from; i < to; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

// The code point whose UTF-8 form starts at byte `at` (before `size`), and the
// one whose form ends just before it; U+FFFD for a malformed one.
char32_t codePointAt(const char* bytes, qsizetype at, qsizetype size)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead < 0xC0 || at + length > size) {
        return 0xFFFD;
    }
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        c = (c << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
    }
    return c;
}

char32_t codePointBefore(const char* bytes, qsizetype at)
{
    qsizetype start = at - 1;
    while (start > 0 && at - start < 4 && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) {
        --start;
    }
    const auto lead = static_cast<unsigned char>(bytes[start]);
    return lead < 0x80 ? char32_t(lead) : codePointAt(bytes, start, at);
}

// Kana (not the combining sound marks), the prolonged sound mark, the unified
// ideographs and the ideographic comma and full stop: each a character of its
// own whose fold (a kana without its sound mark, or itself) takes three bytes.
bool isCommonCJK(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) ||
           c == 0x30FC || c == 0x3001 || c == 0x3002;
}

// Whether a character boundary lies between two code points whatever stands
// around them: no rule of user-perceived characters joins a code point of the
// class "other" to another (the joining ones are marks, joiners, prepended
// and spacing marks, Hangul jamo, regional indicators and CR LF).
bool isCertainBoundary(char32_t before, char32_t after)
{
    // Controls and line feeds always stand alone (a carriage return may be
    // joined by the line feed after it). ASCII and the commonest Japanese
    // and Chinese characters are known without asking.
    const auto standsAlone = [](char32_t c) {
        if (c < 0x80) {
            return c != u'\r';
        }
        if (isCommonCJK(c)) {
            return true;
        }
        const auto kind = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
        return kind == U_GCB_OTHER || kind == U_GCB_CONTROL || kind == U_GCB_LF;
    };
    return standsAlone(before) && standsAlone(after);
}

// Whether byte `at` (inside the text) of a folded UTF-8 text is a character
// boundary judged from the two code points around it alone; false when they
// cannot tell.
bool isCertainBoundaryAt(const char* bytes, qsizetype at, qsizetype size)
{
    if (isASCII(bytes[at - 1]) && isASCII(bytes[at])) {
        return true;
    }
    // A hit of a token folded from valid text starts and ends on code points.
    if ((static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) {
        return false;
    }
    const char32_t after =
        isASCII(bytes[at]) ? char32_t(static_cast<unsigned char>(bytes[at])) : codePointAt(bytes, at, size);
    return isCertainBoundary(codePointBefore(bytes, at), after);
}

// Whether the bytes [start, end) of a folded UTF-8 text begin and end on
// character boundaries. A boundary is certain between two ASCII characters
// (the hit holds no line break, so it is never inside CR LF) and between two
// code points that never join their neighbours; elsewhere the character rules
// are asked over the line around the hit: a line feed always ends a
// character, so the line decides as the whole text would.
bool isWholeCharacterHit(const QByteArray& text, qsizetype start, qsizetype end)
{
    const char* bytes = text.constData();
    const qsizetype size = text.size();
    const bool startIsCertain = start == 0 || isCertainBoundaryAt(bytes, start, size);
    const bool endIsCertain = end == size || isCertainBoundaryAt(bytes, end, size);
    if (startIsCertain && endIsCertain) {
        return true;
    }
    const void* lineFeedBefore = memrchr(bytes, '\n', static_cast<size_t>(start));
    const qsizetype lineStart = lineFeedBefore ? static_cast<const char*>(lineFeedBefore) - bytes + 1 : 0;
    const void* lineFeedAfter = std::memchr(bytes + end, '\n', static_cast<size_t>(size - end));
    const qsizetype lineEnd = lineFeedAfter ? static_cast<const char*>(lineFeedAfter) - bytes : size;
    const QString line = QString::fromUtf8(bytes + lineStart, lineEnd - lineStart);
    const qsizetype hitStart = utf16Length(bytes, lineStart, start);
    const qsizetype hitEnd = hitStart + utf16Length(bytes, start, end);
    return (startIsCertain || TextUnits::isCharacterBoundary(line, hitStart)) &&
           (endIsCertain || TextUnits::isCharacterBoundary(line, hitEnd));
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

// Where the token first occurs as whole characters: the first byte hit that
// starts and ends on character boundaries counts; -1 for none.
qsizetype firstHitIn(const Folded& folded, QByteArrayView token, bool tokenIsPlain)
{
    const char* bytes = folded.text.constData();
    const auto size = static_cast<size_t>(folded.text.size());
    const auto length = static_cast<size_t>(token.size());
    for (size_t from = 0; from + length <= size;) {
        const char* hit = ByteSearch::find(bytes + from, size - from, token.data(), length);
        if (!hit) {
            return -1;
        }
        const qsizetype start = hit - bytes;
        if ((tokenIsPlain && folded.isPlain) ||
            isWholeCharacterHit(folded.text, start, start + qsizetype(length))) {
            return start;
        }
        from = size_t(start) + 1;
    }
    return -1;
}

bool isPlainCodePoint(char32_t c)
{
    return c <= 0x7F || (c >= 0xA0 && c <= 0xAC) || (c >= 0xAE && c <= 0xBF) ||
           (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20C0);
}

// The fold of one code point standing as a character of its own, and its
// UTF-8 size. Such a character folds the same wherever it stands, so its
// fold is remembered by each thread: a text of another script is otherwise a
// call into the normalisers per character. The search threads live as long
// as the process, so each remembers a bounded number of code points (a few
// scripts' worth); a text holding more has the rest folded every time.
struct CodePointFold {
    QString text;
    qsizetype utf8Bytes = 0;
};

const CodePointFold& foldOfCodePoint(char32_t c, QStringView character)
{
    constexpr size_t rememberedCodePoints = 65'536;
    thread_local std::unordered_map<char32_t, CodePointFold> folds;
    thread_local CodePointFold unremembered;
    if (const auto known = folds.find(c); known != folds.end()) {
        return known->second;
    }
    CodePointFold& fold = folds.size() < rememberedCodePoints ? folds[c] : unremembered;
    fold.text.clear();
    appendFolded(fold.text, character);
    fold.utf8Bytes = fold.text.toUtf8().size();
    return fold;
}

// The code point at UTF-16 offset `at` and how many units it takes; a lone
// surrogate stands for itself.
std::pair<char32_t, qsizetype> codePointOf(QStringView text, qsizetype at)
{
    const QChar unit = text[at];
    if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        return {QChar::surrogateToUcs4(unit, text[at + 1]), 2};
    }
    return {unit.unicode(), 1};
}

// One user-perceived character folded on its own.
void appendFoldedCharacter(QString& out, QStringView character)
{
    const auto [c, units] = codePointOf(character, 0);
    if (units != character.size() || QChar::isSurrogate(c)) {
        appendFolded(out, character);
    } else if (c < 0x80) {
        appendFoldedASCII(out, character);
    } else {
        out.append(foldOfCodePoint(c, character).text);
    }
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
            appendFoldedCharacter(m_folded, m_characters.at(k));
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

// The fold of the start of a text, far enough to hold the first whole-
// character occurrence of a token, with where each folded piece came from.
struct FoldedPrefix {
    QString folded;
    std::vector<FoldedPiece> pieces;
    // The folded offset of the occurrence; -1 when the text holds none.
    qsizetype hit = -1;

    // The piece that holds a folded offset: the last one starting at or
    // before it (a piece that folded to nothing shares its start with the next).
    std::vector<FoldedPiece>::const_iterator pieceOf(qsizetype foldedOffset) const
    {
        const auto it =
            std::upper_bound(pieces.begin(), pieces.end() - 1, foldedOffset,
                             [](qsizetype offset, const FoldedPiece& p) { return offset < p.folded; });
        return std::max(pieces.begin(), it - 1);
    }

    // The original range of the folded range [begin, end) inside one piece.
    static std::pair<qsizetype, qsizetype> originalInPiece(QStringView text,
                                                           std::vector<FoldedPiece>::const_iterator p,
                                                           qsizetype begin, qsizetype end)
    {
        if (p->oneToOne) {
            return {p->original + begin - p->folded, p->original + end - p->folded};
        }
        const QString pieceText = text.mid(p->original, (p + 1)->original - p->original).toString();
        const FoldedCandidate characters(pieceText);
        const auto [start, length] = characters.originalRange(begin - p->folded, end - begin);
        return {p->original + start, p->original + start + length};
    }

    // The UTF-16 start and length in the text of the folded range.
    std::pair<qsizetype, qsizetype> originalRange(QStringView text, qsizetype at, qsizetype length) const
    {
        const qsizetype end = at + length;
        const auto first = pieceOf(at);
        const auto last = pieceOf(end - 1);
        const qsizetype start =
            originalInPiece(text, first, at, first == last ? end : (first + 1)->folded).first;
        const qsizetype stop = originalInPiece(text, last, first == last ? at : last->folded, end).second;
        return {start, stop - start};
    }
};

// The text is folded a growing stretch at a time, so a hit near its start
// (the usual case while typing) costs little however long the text is.
FoldedPrefix foldUntilHit(QStringView token, QStringView text)
{
    FoldedPrefix prefix;
    QString& folded = prefix.folded;
    folded.reserve(std::min<qsizetype>(text.size(), 512));
    qsizetype foldedUpTo = 0;
    qsizetype from = 0;
    for (qsizetype stretch = 256; prefix.hit < 0 && foldedUpTo < text.size(); stretch *= 4) {
        const qsizetype cut = foldingCut(text, std::min(text.size(), foldedUpTo + stretch));
        appendFolded(folded, text.mid(foldedUpTo, cut - foldedUpTo), &prefix.pieces, foldedUpTo);
        foldedUpTo = cut;
        for (;;) {
            const qsizetype hit = QStringView(folded).indexOf(token, from);
            if (hit < 0) {
                from = std::max<qsizetype>(from, folded.size() - token.size() + 1);
                break;
            }
            // A hit that reaches the end of what is folded so far may yet be
            // followed by a mark that belongs to its last character.
            if (hit + token.size() == folded.size() && foldedUpTo < text.size()) {
                from = hit;
                break;
            }
            if (TextUnits::isCharacterBoundary(folded, hit) &&
                TextUnits::isCharacterBoundary(folded, hit + token.size())) {
                prefix.hit = hit;
                break;
            }
            from = hit + 1;
        }
    }
    prefix.pieces.push_back(FoldedPiece{foldedUpTo, folded.size(), true});
    return prefix;
}

// The UTF-8 size of UTF-16 text.
qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (const QChar unit : text) {
        const char16_t u = unit.unicode();
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
    }
    return bytes;
}

// Adds the runs of one field, folded into `field` in `pieces`, whose fold
// starts at byte `start` of the folded text.
void recordRuns(Folded& folded, qsizetype start, QStringView field, qsizetype originalSize,
                const std::vector<FoldedPiece>& pieces)
{
    qsizetype byte = start;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const FoldedPiece& piece = pieces[i];
        const bool last = i + 1 == pieces.size();
        const qsizetype foldedEnd = last ? field.size() : pieces[i + 1].folded;
        const qsizetype originalEnd = last ? originalSize : pieces[i + 1].original;
        if (piece.oneToOne) {
            byte += foldedEnd - piece.folded;
            continue;
        }
        const qsizetype runBytes = utf8Size(field.sliced(piece.folded, foldedEnd - piece.folded));
        const auto offset = [](qsizetype value) {
            return static_cast<std::int32_t>(
                std::min<qsizetype>(value, std::numeric_limits<std::int32_t>::max()));
        };
        folded.runs.append(
            Folded::Run{offset(byte), offset(byte + runBytes), offset(piece.original), offset(originalEnd)});
        byte += runBytes;
    }
}

// The end of the stretch of a run from `at` up to the next boundary that is
// certain from the code points around it. A stretch between two certain
// boundaries splits into characters on its own as it does in the whole run:
// every rule that joins code points looks only at code points that do not
// stand alone and at the one before them.
qsizetype stretchEnd(QStringView run, qsizetype at)
{
    auto [previous, units] = codePointOf(run, at);
    qsizetype end = at + units;
    while (end < run.size()) {
        const auto [c, size] = codePointOf(run, end);
        if (isCertainBoundary(previous, c)) {
            break;
        }
        previous = c;
        end += size;
    }
    return end;
}

// The UTF-16 offset in a run's text of the character whose fold holds byte
// `target` of the run's fold (where a folded character starts), as
// `FoldedCandidate` finds it (characters that fold to nothing are passed
// over), without splitting the whole run into characters: a code point
// between two certain boundaries is a character of its own, and only the
// stretches around the others are split. Nothing for a run holding a lone
// surrogate.
std::optional<qsizetype> offsetInRun(QStringView run, qsizetype target)
{
    qsizetype bytes = 0;
    QString folded;
    for (qsizetype at = 0; at < run.size();) {
        const qsizetype end = stretchEnd(run, at);
        const auto [c, units] = codePointOf(run, at);
        if (QChar::isSurrogate(c)) {
            return std::nullopt;
        }
        if (at + units == end) {
            bytes += c < 0x80 ? 1 : isCommonCJK(c) ? 3 : foldOfCodePoint(c, run.sliced(at, units)).utf8Bytes;
            if (bytes > target || end == run.size()) {
                return at;
            }
            at = end;
            continue;
        }
        const QStringView stretch = run.sliced(at, end - at);
        const std::vector<qsizetype> starts = TextUnits::characterStarts(stretch);
        for (size_t k = 0; k + 1 < starts.size(); ++k) {
            const QStringView character = stretch.sliced(starts[k], starts[k + 1] - starts[k]);
            if (character.size() == 1 && character[0].isSurrogate()) {
                return std::nullopt;
            }
            folded.clear();
            appendFoldedCharacter(folded, character);
            bytes += utf8Size(folded);
            if (bytes > target || at + starts[k + 1] == run.size()) {
                return at + starts[k];
            }
        }
        at = end;
    }
    return std::nullopt;
}

// The UTF-16 offset in a field's own text of the character that folded to
// byte `at` of the folded text (inside the field). Where folding went
// character for character that is a count; inside a run the run is folded
// again, a character at a time, which needs the field's text.
std::optional<qsizetype> originalOffset(const Folded& folded, const Folded::Field& field, qsizetype at,
                                        std::optional<QStringView> fieldText)
{
    if (!folded.runsAreKnown) {
        return std::nullopt;
    }
    const auto after =
        std::upper_bound(folded.runs.begin(), folded.runs.end(), at,
                         [](qsizetype byte, const Folded::Run& run) { return byte < run.foldedStart; });
    if (after == folded.runs.begin() || (after - 1)->foldedStart < field.start) {
        return at - field.start;
    }
    const Folded::Run& run = *(after - 1);
    if (at >= run.foldedEnd) {
        return run.originalEnd + (at - run.foldedEnd);
    }
    if (!fieldText) {
        return std::nullopt;
    }
    const QStringView runView = fieldText->sliced(run.originalStart, run.originalEnd - run.originalStart);
    if (const auto offset = offsetInRun(runView, at - run.foldedStart)) {
        return run.originalStart + *offset;
    }
    const QString runText = runView.toString();
    const FoldedCandidate characters(runText);
    // The folded UTF-16 offset of the byte within the run.
    const QString& foldedRun = characters.folded();
    qsizetype bytes = 0;
    qsizetype units = 0;
    while (units < foldedRun.size() && bytes < at - run.foldedStart) {
        const qsizetype unitsOfCharacter =
            foldedRun[units].isHighSurrogate() && units + 1 < foldedRun.size() ? 2 : 1;
        bytes += utf8Size(QStringView(foldedRun).sliced(units, unitsOfCharacter));
        units += unitsOfCharacter;
    }
    return run.originalStart + characters.originalRange(units, 1).first;
}

} // namespace

// Decoded in place: a text of another script is told apart at its first
// character, without converting the whole text. A malformed sequence is not
// plain, as the replacement character it decodes to is not.
bool Folded::isPlainText(QByteArrayView utf8)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    const auto continues = [&](qsizetype at) {
        return at < size && (bytes[at] & 0xC0) == 0x80;
    };
    for (qsizetype i = 0; i < size;) {
        const unsigned lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF && continues(i + 1)) {
            c = char32_t((lead & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && continues(i + 1) && continues(i + 2)) {
            c = char32_t((lead & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F));
            i += 3;
            if (c < 0x800) {
                return false;
            }
        } else {
            // Every plain code point takes at most three bytes.
            return false;
        }
        if (!isPlainCodePoint(c)) {
            return false;
        }
    }
    return true;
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

QByteArray foldToUtf8(QStringView text)
{
    // Short texts below U+0300 (titles, tags, a text's start) are written
    // straight into UTF-8.
    const LatinFolds& table = latinFolds();
    QByteArray folded(text.size() * table.longestUtf8, Qt::Uninitialized);
    char* out = folded.data();
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit < 0x80) {
            *out++ = char(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit);
        } else if (unit < firstCombiningMark) {
            const QByteArray& unitFold = table.utf8Folds[unit];
            out = std::copy(unitFold.begin(), unitFold.end(), out);
        } else {
            return fold(text).toUtf8();
        }
    }
    folded.truncate(out - folded.constData());
    return folded;
}

QString foldByNormalizers(QStringView text)
{
    return foldWithICU(text);
}

QString searchableText(const Entry& entry)
{
    return entry.title + u'\n' + entry.transcript.tidy.value_or(QString()) + u'\n' + entry.transcript.raw +
           u'\n' + entry.tags.join(u' ') + u'\n' + entry.summary.value_or(QString());
}

Folded foldedSearchableText(const Entry& entry)
{
    foldedEntries.fetch_add(1, std::memory_order_relaxed);
    // Each field folds on its own: the line feeds between them are ASCII and
    // end every character, so the pieces join to the fold of the whole text.
    const QString tidy = entry.transcript.tidy.value_or(QString());
    const QString tags = entry.tags.join(u' ');
    const QString summary = entry.summary.value_or(QString());
    const QString raw = entry.transcript.raw;
    const QStringView texts[] = {entry.title, tidy, raw, tags, summary};
    Folded folded;
    QString field;
    std::vector<FoldedPiece> pieces;
    for (size_t i = 0; i < std::size(texts); ++i) {
        if (i > 0) {
            folded.text.append('\n');
        }
        field.clear();
        pieces.clear();
        appendFolded(field, texts[i], &pieces);
        const qsizetype start = folded.text.size();
        folded.text.append(field.toUtf8());
        folded.fields[i] = Folded::Field{start, folded.text.size() - start};
        recordRuns(folded, start, field, texts[i].size(), pieces);
    }
    if (folded.text.size() > std::numeric_limits<std::int32_t>::max()) {
        folded.runs.clear();
        folded.runsAreKnown = false;
    }
    folded.isPlain = Folded::isPlainText(QByteArrayView(folded.text));
    // The index keeps every entry's fold for as long as the entry lives:
    // what appending grew beyond the text is given back.
    folded.text.squeeze();
    folded.runs.squeeze();
    return folded;
}

FieldHit findInField(const Folded& folded, SearchField which, QByteArrayView token,
                     std::optional<QStringView> fieldText)
{
    const Folded::Field& field = folded.fields[static_cast<size_t>(which)];
    const char* bytes = folded.text.constData() + field.start;
    const auto size = static_cast<size_t>(field.size);
    const auto length = static_cast<size_t>(token.size());
    for (size_t from = 0; from + length <= size;) {
        const char* hit = ByteSearch::find(bytes + from, size - from, token.data(), length);
        if (!hit) {
            break;
        }
        const qsizetype start = hit - folded.text.constData();
        if (isWholeCharacterHit(folded.text, start, start + qsizetype(length))) {
            return FieldHit{true, originalOffset(folded, field, start, fieldText)};
        }
        from = size_t(hit - bytes) + 1;
    }
    return FieldHit{};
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

Query::Query(const QString& query)
{
    for (const QString& text : tokenize(query)) {
        Token token{text, text.toUtf8(), false};
        token.isPlain = Folded::isPlainText(QByteArrayView(token.utf8));
        m_tokens.append(std::move(token));
    }
}

QStringList Query::tokens() const
{
    QStringList texts;
    texts.reserve(m_tokens.size());
    for (const Token& token : m_tokens) {
        texts.append(token.text);
    }
    return texts;
}

// A document is dropped at its first missing token.
bool Query::isMatchedBy(const Folded& folded) const
{
    return std::all_of(m_tokens.begin(), m_tokens.end(), [&](const Token& token) {
        return firstHitIn(folded, token.utf8, token.isPlain) >= 0;
    });
}

bool Query::holdsBytesOf(const Folded& folded, qsizetype* firstHits, qsizetype noted) const
{
    const char* bytes = folded.text.constData();
    const auto size = static_cast<size_t>(folded.text.size());
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        const QByteArray& token = m_tokens[i].utf8;
        const auto length = static_cast<size_t>(token.size());
        const char* hit = length <= size ? ByteSearch::find(bytes, size, token.constData(), length) : nullptr;
        if (!hit) {
            return false;
        }
        if (i < noted) {
            const qsizetype start = hit - bytes;
            const bool whole = (m_tokens[i].isPlain && folded.isPlain) ||
                               isWholeCharacterHit(folded.text, start, start + qsizetype(length));
            firstHits[i] = whole ? start : -1;
        }
    }
    return true;
}

bool refines(const QStringList& tokens, const QStringList& previous)
{
    if (tokens.size() < previous.size()) {
        return false;
    }
    for (qsizetype i = 0; i < previous.size(); ++i) {
        // A hit of the longer token starts on a character boundary of the
        // text, and the shorter one ends on a boundary of the longer one, so
        // the shorter one is a hit of whole characters there too.
        if (!tokens[i].startsWith(previous[i]) ||
            !TextUnits::isCharacterBoundary(tokens[i], previous[i].size())) {
            return false;
        }
    }
    return true;
}

SearchField fieldAt(const Folded& folded, qsizetype at)
{
    for (size_t i = folded.fields.size(); i-- > 1;) {
        if (at >= folded.fields[i].start) {
            return static_cast<SearchField>(i);
        }
    }
    return SearchField::title;
}

std::optional<qsizetype> offsetInField(const Folded& folded, SearchField field, qsizetype at,
                                       std::optional<QStringView> fieldText)
{
    return originalOffset(folded, folded.fields[static_cast<size_t>(field)], at, fieldText);
}

bool occurs(QStringView token, QStringView foldedText)
{
    return firstOccurrence(token, foldedText) >= 0;
}

std::optional<std::pair<qsizetype, qsizetype>> locate(QStringView token, QStringView text)
{
    if (token.isEmpty()) {
        return std::pair{qsizetype(0), qsizetype(0)};
    }
    const FoldedPrefix prefix = foldUntilHit(token, text);
    if (prefix.hit < 0) {
        return std::nullopt;
    }
    return prefix.originalRange(text, prefix.hit, token.size());
}

bool hasWidthForms(QStringView text)
{
    const icu::UnicodeSet& forms = normalizers().widthForms;
    // Every wide and narrow form lies at U+3000 or above, in the BMP.
    return std::any_of(text.begin(), text.end(),
                       [&](QChar c) { return c.unicode() >= 0x3000 && forms.contains(c.unicode()); });
}

namespace {

// The text with each wide or narrow form, case-folded, moved to a private-use
// code point of its own, one unit for one, so that folding leaves it apart
// from its plain form and offsets stay those of the text. The forms are
// U+3000 and code points from U+FF01 on; they land on U+E000 and U+EF01 on.
QString withWidthFormsKept(QStringView text)
{
    const icu::UnicodeSet& forms = normalizers().widthForms;
    QString kept = text.toString();
    for (QChar& c : kept) {
        const char16_t unit = c.unicode();
        if (unit >= 0x3000 && forms.contains(unit)) {
            const auto folded = static_cast<char16_t>(u_foldCase(unit, U_FOLD_CASE_DEFAULT));
            c = QChar(char16_t(0xE000 + (folded & 0x0FFF)));
        }
    }
    return kept;
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>> locateKeepingWidth(QStringView word, QStringView text)
{
    return locate(fold(withWidthFormsKept(word)), withWidthFormsKept(text));
}

QList<Entry> filter(const QList<Entry>& entries, const QString& query)
{
    const Query tokens(query);
    if (!tokens.hasTokens()) {
        return entries;
    }
    QList<Entry> matches;
    for (const Entry& entry : entries) {
        if (tokens.isMatchedBy(foldedSearchableText(entry))) {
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

// Compares in place, without copying the entry's fields. Texts that share
// their data (the same list handed in again) compare without reading it.
bool Index::Source::describes(const Entry& entry) const
{
    return revision == entry.revision && title == entry.title && raw == entry.transcript.raw &&
           tidy == entry.transcript.tidy && tags == entry.tags && summary == entry.summary;
}

bool Index::Source::sharesTextsWith(const Entry& entry) const
{
    const auto same = [](const std::optional<EntryText>& a, const std::optional<EntryText>& b) {
        return a.has_value() == b.has_value() && (!a || a->sharesBytesWith(*b));
    };
    return title.constData() == entry.title.constData() && raw.sharesBytesWith(entry.transcript.raw) &&
           tags.constData() == entry.tags.constData() && same(tidy, entry.transcript.tidy) &&
           same(summary, entry.summary);
}

Index::Index(const QList<Entry>& entries)
{
    update(entries);
}

bool Index::hasTheSameIDs(const QList<Entry>& entries) const
{
    if (entries.size() != m_documents.size()) {
        return false;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (m_documents[i].id != entries[i].id) {
            return false;
        }
    }
    return true;
}

namespace {

// The folded searchable texts of `entries[positions[i]]`, in that order, on
// the chunks' threads when given.
QList<Folded> foldedAt(const QList<Entry>& entries, const QList<qsizetype>& positions,
                       const ParallelChunks* chunks)
{
    const auto foldRange = [&](qsizetype from, qsizetype to) {
        QList<Folded> folded;
        folded.reserve(to - from);
        for (qsizetype i = from; i < to; ++i) {
            folded.append(foldedSearchableText(entries[positions[i]]));
        }
        return folded;
    };
    if (!chunks) {
        return foldRange(0, positions.size());
    }
    // An entry's fold is costly enough that a few dozen make a chunk worth
    // its thread.
    constexpr qsizetype minimumChunk = 32;
    return chunks->map<Folded>(positions.size(), minimumChunk, foldRange);
}

} // namespace

qsizetype Index::update(const QList<Entry>& entries)
{
    return updateOn(entries, nullptr);
}

qsizetype Index::update(const QList<Entry>& entries, const ParallelChunks& chunks)
{
    return updateOn(entries, &chunks);
}

// The documents are laid out on this thread; only the folds of the entries
// that changed are made on the chunks' threads and put in place afterwards.
qsizetype Index::updateOn(const QList<Entry>& entries, const ParallelChunks* chunks)
{
    // Positions in `entries` (and in the new documents) of the entries to fold.
    QList<qsizetype> changed;
    if (hasTheSameIDs(entries)) {
        // The usual change: entries edited where they stand. Their documents
        // are replaced in place and the tables stay as they are.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            Document& document = m_documents[i];
            if (!document.source.describes(entries[i])) {
                changed.append(i);
            } else if (!document.source.sharesTextsWith(entries[i])) {
                // Equal texts read again: the entry's own copies are kept, so
                // the next update with this list compares without reading.
                document.source = Source::of(entries[i]);
            }
        }
        QList<Folded> folds = foldedAt(entries, changed, chunks);
        for (qsizetype k = 0; k < changed.size(); ++k) {
            Document& document = m_documents[changed[k]];
            document.source = Source::of(entries[changed[k]]);
            document.folded = std::move(folds[k]);
        }
        return changed.size();
    }
    QList<Document> documents;
    documents.reserve(entries.size());
    QHash<QString, qsizetype> positions;
    positions.reserve(entries.size());
    QStringList ids;
    ids.reserve(entries.size());
    // Where in `documents` each entry of `changed` goes.
    QList<qsizetype> places;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (positions.contains(entry.id)) {
            continue;
        }
        const Document* old = document(entry.id);
        if (old && old->source.describes(entry)) {
            // The entry's own copies of the texts are kept, so that the next
            // update with this list compares them without reading them.
            documents.append(Document{entry.id, Source::of(entry), old->folded});
        } else {
            documents.append(Document{entry.id, Source::of(entry), Folded{}});
            changed.append(i);
            places.append(documents.size() - 1);
        }
        positions.insert(entry.id, documents.size() - 1);
        ids.append(entry.id);
    }
    QList<Folded> folds = foldedAt(entries, changed, chunks);
    for (qsizetype k = 0; k < changed.size(); ++k) {
        documents[places[k]].folded = std::move(folds[k]);
    }
    m_documents = std::move(documents);
    m_positions = std::move(positions);
    m_ids = std::move(ids);
    return changed.size();
}

const Index::Document* Index::document(const QString& id) const
{
    const auto position = m_positions.constFind(id);
    return position == m_positions.cend() ? nullptr : &m_documents[*position];
}

QList<Entry> Index::filter(const QList<Entry>& entries, const QString& query) const
{
    const Query tokens(query);
    if (!tokens.hasTokens()) {
        return entries;
    }
    QList<Entry> matches;
    for (const Entry& entry : entries) {
        const Document* indexed = document(entry.id);
        const bool match = indexed && indexed->source.describes(entry)
                               ? tokens.isMatchedBy(indexed->folded)
                               : tokens.isMatchedBy(foldedSearchableText(entry));
        if (match) {
            matches.append(entry);
        }
    }
    return matches;
}

QStringList Index::filter(const QString& query) const
{
    return idsAt(matching(query, nullptr));
}

QStringList Index::filter(const QString& query, const ParallelChunks& chunks) const
{
    return idsAt(matching(query, &chunks));
}

QList<qsizetype> Index::matchingPositions(const QString& query, const ParallelChunks& chunks) const
{
    if (auto positions = matching(query, &chunks)) {
        return std::move(*positions);
    }
    QList<qsizetype> all(m_documents.size());
    std::iota(all.begin(), all.end(), qsizetype(0));
    return all;
}

const Folded* Index::folded(qsizetype position, const Entry& entry) const
{
    if (position < 0 || position >= m_documents.size()) {
        return nullptr;
    }
    const Document& indexed = m_documents[position];
    return indexed.id == entry.id && indexed.source.describes(entry) ? &indexed.folded : nullptr;
}

QStringList Index::idsAt(const std::optional<QList<qsizetype>>& positions) const
{
    if (!positions) {
        return m_ids;
    }
    QStringList ids;
    ids.reserve(positions->size());
    for (const qsizetype position : *positions) {
        ids.append(m_ids[position]);
    }
    return ids;
}

std::optional<QList<qsizetype>> Index::matching(const QString& query, const ParallelChunks* chunks) const
{
    const Query tokens(query);
    if (!tokens.hasTokens()) {
        return std::nullopt;
    }
    const auto matchRange = [&](qsizetype from, qsizetype to) {
        QList<qsizetype> matches;
        for (qsizetype i = from; i < to; ++i) {
            if (tokens.isMatchedBy(m_documents[i].folded)) {
                matches.append(i);
            }
        }
        return matches;
    };
    if (!chunks) {
        return matchRange(0, m_documents.size());
    }
    constexpr qsizetype minimumChunk = 256;
    return chunks->map<qsizetype>(m_documents.size(), minimumChunk, matchRange);
}

qsizetype Index::memoryBytes() const
{
    // A hash node holds the key and the value; a span adds about a byte of
    // offsets and a pointer per slot, with slots kept at most half full.
    constexpr qsizetype hashBytesPerEntry =
        qsizetype(sizeof(QString) + sizeof(qsizetype)) + 2 * qsizetype(1 + sizeof(void*));
    qsizetype bytes = m_documents.capacity() * qsizetype(sizeof(Document)) +
                      m_ids.capacity() * qsizetype(sizeof(QString)) + m_positions.size() * hashBytesPerEntry;
    for (const Document& document : m_documents) {
        bytes += document.folded.text.capacity() +
                 document.folded.runs.capacity() * qsizetype(sizeof(Folded::Run));
    }
    return bytes;
}

std::optional<QString> Index::snippet(const QString& id, const QString& query, int maxChars) const
{
    const Document* indexed = document(id);
    if (!indexed || maxChars < 1) {
        return std::nullopt;
    }
    const Source& source = indexed->source;
    const QString tidy = TextUnits::trimmedWhiteSpace(source.tidy.value_or(QString()).toString()).toString();
    const QString raw = source.raw;
    QStringList candidates;
    for (const QString& candidate :
         {tidy.isEmpty() ? raw : tidy, source.summary.value_or(QString()).toString(), raw}) {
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
