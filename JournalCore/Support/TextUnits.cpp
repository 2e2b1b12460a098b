/*
 * Measures and cuts UTF-16 text by user-perceived characters, words and sentences, trims it, and
 * decodes UTF-8. Character functions try a cheap route for units below U+0300 and otherwise ask an
 * ICU break iterator. Those iterators are kept per thread and bound to one text at a time through
 * BoundedText, so two bindings of the same iterator must not overlap. When ICU gives no iterator
 * or binding, characters fall back to code points and sentences to the whole text.
 */
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <QString>
#include <QStringDecoder>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace jg::TextUnits {

namespace {

const UChar* icuChars(QStringView text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

// Below U+0300 only CR LF holds together as one character: every extending,
// joining, prepending, Hangul or regional-indicator code point lies above it.
bool isSimple(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
}

// A break iterator pointed at a text it does not own, for as long as it lives.
class BoundedText {
public:
    // If opening the text fails, the failed status makes setText do nothing, so m_ok covers both
    // calls. The iterator is borrowed and stays pointed at this text afterwards, so each use has
    // to bind it anew.
    BoundedText(icu::BreakIterator& iterator, QStringView view) : m_iterator(iterator)
    {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUChars(&m_text, icuChars(view), view.size(), &status);
        m_iterator.setText(&m_text, status);
        m_ok = U_SUCCESS(status);
    }
    ~BoundedText() { utext_close(&m_text); }
    BoundedText(const BoundedText&) = delete;
    BoundedText& operator=(const BoundedText&) = delete;

    bool ok() const { return m_ok; }

private:
    icu::BreakIterator& m_iterator;
    UText m_text = UTEXT_INITIALIZER;
    bool m_ok = false;
};

// Break iterators are costly to build and not thread-safe, so every thread
// keeps its own.
icu::BreakIterator* characterIterator()
{
    // The initialiser runs once per thread, and a failure is remembered as null: that thread then
    // uses the code point fallback for the rest of its life.
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

icu::BreakIterator* sentenceIterator(const QLocale& locale)
{
    struct Cached {
        QString localeName;
        std::unique_ptr<icu::BreakIterator> iterator;
    };
    thread_local Cached cached;
    const QString name = locale.name();
    // One iterator is cached per thread, so alternating between two locales rebuilds it each time.
    // A failed build is tried again at the next call. The returned pointer is good until this
    // thread asks for another locale.
    if (!cached.iterator || cached.localeName != name) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createSentenceInstance(icu::Locale(name.toLatin1().constData()), status));
        cached.iterator = U_SUCCESS(status) ? std::move(made) : nullptr;
        cached.localeName = name;
    }
    return cached.iterator.get();
}

// Every White_Space code point is in the Basic Multilingual Plane, so one
// UTF-16 unit tells.
bool isWhiteSpace(QChar unit)
{
    return u_isUWhiteSpace(unit.unicode());
}

bool isInsideSurrogatePair(QStringView text, qsizetype offset)
{
    // Reads the unit before the offset too, so the offset must lie from 1 to size - 1. In U+1F600,
    // stored as D83D DE00, offset 1 is inside.
    return text[offset].isLowSurrogate() && text[offset - 1].isHighSurrogate();
}

// Without the platform's break data every code point counts as a character.
std::vector<qsizetype> codePointStarts(QStringView text)
{
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == 0 || !isInsideSurrogatePair(text, i)) {
            starts.push_back(i);
        }
    }
    starts.push_back(text.size());
    return starts;
}

// The text without the code units that `trims` accepts at either end.
template <class Predicate> QStringView trimmedWhere(QStringView text, Predicate trims)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trims(text[begin])) {
        ++begin;
    }
    while (end > begin && trims(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

} // namespace

std::vector<qsizetype> characterStarts(QStringView text)
{
    std::vector<qsizetype> starts;
    starts.reserve(static_cast<size_t>(text.size()) + 1);
    if (isSimple(text)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (i == 0 || !(text[i - 1] == u'\r' && text[i] == u'\n')) {
                starts.push_back(i);
            }
        }
        starts.push_back(text.size());
        return starts;
    }
    icu::BreakIterator* iterator = characterIterator();
    if (!iterator) {
        return codePointStarts(text);
    }
    const BoundedText bounded(*iterator, text);
    if (!bounded.ok()) {
        return codePointStarts(text);
    }
    // The iterator also reports the text's end as a boundary; leaving it out here keeps the size
    // from being listed twice.
    for (int32_t p = iterator->first(); p != icu::BreakIterator::DONE && p < text.size();
         p = iterator->next()) {
        starts.push_back(p);
    }
    starts.push_back(text.size());
    return starts;
}

qsizetype characterCount(QStringView text)
{
    if (isSimple(text)) {
        qsizetype count = text.size();
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i - 1] == u'\r' && text[i] == u'\n') {
                --count;
            }
        }
        return count;
    }
    return static_cast<qsizetype>(characterStarts(text).size()) - 1;
}

bool isCharacterBoundary(QStringView text, qsizetype offset)
{
    if (offset <= 0 || offset >= text.size()) {
        return true;
    }
    const char16_t before = text[offset - 1].unicode();
    const char16_t after = text[offset].unicode();
    if (before < 0x300 && after < 0x300) {
        return !(before == u'\r' && after == u'\n');
    }
    icu::BreakIterator* iterator = characterIterator();
    if (!iterator) {
        return !isInsideSurrogatePair(text, offset);
    }
    // The whole text is bound, not just the two neighbours, because a boundary can depend on what
    // lies further back: regional indicators pair up from the start of their run.
    const BoundedText bounded(*iterator, text);
    if (!bounded.ok()) {
        return !isInsideSurrogatePair(text, offset);
    }
    return iterator->isBoundary(static_cast<int32_t>(offset));
}

qsizetype characterOffset(QStringView text, qsizetype offset, qsizetype count)
{
    // Clamping lets the arithmetic below start inside the text. Comparing the count with the size
    // before negating it keeps the lowest qsizetype value from overflowing.
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    // Where every unit the steps below would read is below U+0300 and none is
    // a CR, each step is one unit: the usual case, checked in one pass. No
    // more steps than units are ever taken.
    const qsizetype steps =
        count < 0 ? (count < -text.size() ? text.size() : -count) : std::min(count, text.size());
    // The range takes in one unit beyond the steps, which may belong to the last character passed.
    // From offset 5, a count of 2 checks units 5 to 7 and lands on 7, unless unit 7 is, say,
    // U+0301, which extends unit 6. A count of -2 checks units 2 to 4 and lands on 3.
    const qsizetype first = count < 0 ? std::max<qsizetype>(0, offset - steps - 1) : offset;
    const qsizetype end = count < 0 ? offset : std::min(text.size(), offset + steps + 1);
    const char16_t* units = text.utf16();
    if (std::all_of(units + first, units + end,
                    [](char16_t unit) { return unit < 0x300 && unit != u'\r'; })) {
        return count < 0 ? std::max<qsizetype>(0, offset - steps) : std::min(text.size(), offset + steps);
    }
    // Steps between two code units below U+0300 are boundaries (but for CR
    // LF); the rest asks the break iterator, set up once and only if needed.
    const auto simple = [&](qsizetype i) {
        return i < 0 || i >= text.size() || text[i].unicode() < 0x300;
    };
    std::optional<BoundedText> bounded;
    icu::BreakIterator* iterator = nullptr;
    const auto complexStep = [&](bool forward) -> qsizetype {
        if (!bounded) {
            iterator = characterIterator();
            if (iterator) {
                bounded.emplace(*iterator, text);
            }
        }
        if (!iterator || !bounded->ok()) {
            // Without break data every code point counts as a character.
            qsizetype next = forward ? offset + 1 : offset - 1;
            // From offset 0 before a surrogate pair, a forward step lands on 1, inside the pair,
            // and moves on to 2; a backward step from 2 goes through 1 to 0.
            if (next > 0 && next < text.size() && isInsideSurrogatePair(text, next)) {
                next += forward ? 1 : -1;
            }
            return next;
        }
        const int32_t next =
            forward ? iterator->following(int32_t(offset)) : iterator->preceding(int32_t(offset));
        return next == icu::BreakIterator::DONE ? (forward ? text.size() : 0) : qsizetype(next);
    };
    for (; count > 0 && offset < text.size(); --count) {
        if (simple(offset) && simple(offset + 1)) {
            offset += text[offset] == u'\r' && offset + 1 < text.size() && text[offset + 1] == u'\n' ? 2 : 1;
        } else {
            offset = complexStep(true);
        }
    }
    for (; count < 0 && offset > 0; ++count) {
        // Two units are looked at because an LF may belong to the CR before it: from offset 2 in
        // "\r\n" one step goes to 0. Position -1 counts as simple, so offset >= 2 must be tested
        // before that read.
        if (simple(offset - 1) && simple(offset - 2)) {
            offset -= text[offset - 1] == u'\n' && offset >= 2 && text[offset - 2] == u'\r' ? 2 : 1;
        } else {
            offset = complexStep(false);
        }
    }
    return offset;
}

QStringView firstCharacters(QStringView text, qsizetype count)
{
    if (count < 1) {
        return text.first(0);
    }
    // Walking from the start looks only at the characters kept, so a short
    // head of a long text costs what the head costs.
    return text.first(characterOffset(text, 0, count));
}

QStringView lastCharacters(QStringView text, qsizetype count)
{
    if (count < 1) {
        return text.last(0);
    }
    const std::vector<qsizetype> starts = characterStarts(text);
    const auto characters = static_cast<qsizetype>(starts.size()) - 1;
    if (count >= characters) {
        return text;
    }
    // For "abc" and a count of 2 the starts are 0, 1, 2, 3, so the cut is at starts[1], giving
    // "bc". The early return above keeps the index from going below zero.
    return text.sliced(starts[static_cast<size_t>(characters - count)]);
}

QStringView trimmedWhiteSpace(QStringView text)
{
    return trimmedWhere(text, isWhiteSpace);
}

QStringView trimmedSpacesAndTabs(QStringView text)
{
    // Tab is a control character, not a space separator, so it needs its own test; U+00A0 is a
    // separator and is trimmed.
    return trimmedWhere(text,
                        [](QChar c) { return c == u'\t' || u_charType(c.unicode()) == U_SPACE_SEPARATOR; });
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString withLineBreaksAsSpaces(QString text)
{
    for (QChar& c : text) {
        if (isLineBreak(c.unicode())) {
            c = u' ';
        }
    }
    return text;
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isWhiteSpace);
}

QList<QStringView> words(QStringView text, qsizetype limit)
{
    QList<QStringView> found;
    qsizetype start = -1;
    // The index runs one past the last unit so that the text's end closes a word still open; the
    // size test comes first so that position is never read.
    for (qsizetype i = 0; i <= text.size() && found.size() < limit; ++i) {
        const bool separator = i == text.size() || isWhiteSpace(text[i]);
        if (separator && start >= 0) {
            found.append(text.sliced(start, i - start));
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    return found;
}

QList<QStringView> sentences(QStringView text, const QLocale& locale)
{
    if (text.isEmpty()) {
        return {};
    }
    icu::BreakIterator* iterator = sentenceIterator(locale);
    if (!iterator) {
        return {text};
    }
    const BoundedText bounded(*iterator, text);
    if (!bounded.ok()) {
        return {text};
    }
    QList<QStringView> pieces;
    int32_t start = iterator->first();
    // Each boundary closes one piece and opens the next, leaving no gap. The pieces are views,
    // valid only as long as the caller's text.
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        pieces.append(text.sliced(start, end - start));
        start = end;
    }
    if (start < text.size()) {
        pieces.append(text.sliced(start));
    }
    return pieces;
}

QString utf8Text(QByteArrayView utf8)
{
    if (Q_LIKELY(!utf8.startsWith("\xEF\xBB\xBF"))) {
        return QString::fromUtf8(utf8);
    }
    // ConvertInitialBom keeps the leading U+FEFF as a character. Stateless makes a sequence cut
    // off at the end come out as a replacement character instead of being held back for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decoder.decode(utf8);
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // decode() gives a lazy result; assigning it to a QString runs the conversion, so the error
    // flag can only be read after that.
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace jg::TextUnits
