// The preview of a replace: the matching entries with their counts and one
// snippet of context each.
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Search/ByteSearch.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalCore/Tags/TextReplace.h"

#include <algorithm>
#include <array>
#include <span>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <vector>

namespace jg::TextReplace {

namespace {

constexpr char16_t ellipsis = u'\u2026';

// The field a snippet is cut from: the entry's text before its title.
constexpr ReplaceField snippetOrder[] = {ReplaceField::tidy, ReplaceField::raw, ReplaceField::summary,
                                         ReplaceField::title};

bool isWhiteSpace(char32_t scalar)
{
    if (scalar < 0x80) {
        return scalar == U' ' || (scalar >= U'\t' && scalar <= U'\r');
    }
    return u_hasBinaryProperty(UChar32(scalar), UCHAR_WHITE_SPACE);
}

// How a flattened stretch ends on one side: as it is, without its white
// space, or cut there (marked with "…").
enum class Edge { kept, trimmed, cut };

// The scalars [from, to) as UTF-16, each run of white space (line breaks and
// tabs included) as one space; a value beyond U+10FFFF becomes U+FFFD.
// `Scalars` is a span of scalars, or of the bytes of an ASCII text.
template <typename Scalars>
QString flattened(const Scalars& scalars, size_t from, size_t to, Edge first = Edge::kept,
                  Edge last = Edge::kept)
{
    // Each scalar takes at most two units, a byte of ASCII one; and an
    // ellipsis each side.
    constexpr qsizetype unitsPerScalar = sizeof(scalars[0]) == 1 ? 1 : 2;
    QString text(qsizetype(to - from) * unitsPerScalar + 2, Qt::Uninitialized);
    char16_t* const start = reinterpret_cast<char16_t*>(text.data());
    char16_t* written = start;
    if (first == Edge::cut) {
        *written++ = ellipsis;
    }
    // White space at a trimmed start is passed over as if a space were
    // already written.
    bool inSpace = first == Edge::trimmed;
    for (size_t i = from; i < to; ++i) {
        const char32_t scalar = scalars[i];
        if (isWhiteSpace(scalar)) {
            if (!inSpace) {
                *written++ = u' ';
            }
            inSpace = true;
            continue;
        }
        inSpace = false;
        if (scalar <= 0xFFFF) {
            *written++ = char16_t(scalar);
        } else if (scalar <= 0x10FFFF) {
            *written++ = QChar::highSurrogate(scalar);
            *written++ = QChar::lowSurrogate(scalar);
        } else {
            *written++ = QChar::ReplacementCharacter;
        }
    }
    if (last == Edge::trimmed && written > start && written[-1] == u' ') {
        --written;
    } else if (last == Edge::cut) {
        *written++ = ellipsis;
    }
    text.truncate(written - start);
    return text;
}

template <typename Scalars>
ReplaceSnippet snippetOf(ReplaceField field, const Scalars& scalars, ScalarRange match, qsizetype radius)
{
    const auto n = qsizetype(scalars.size());
    const qsizetype lo = match.start;
    const qsizetype hi = match.end;
    qsizetype start = std::max<qsizetype>(0, lo - radius);
    qsizetype end = std::min(n, hi + 2 * radius);
    if (start > 0) {
        for (qsizetype k = start; k < lo; ++k) {
            if (isWhiteSpace(scalars[size_t(k)])) {
                start = k + 1;
                break;
            }
        }
    }
    if (hi + 2 * radius < n) {
        for (qsizetype k = end - 1; k >= hi; --k) {
            if (isWhiteSpace(scalars[size_t(k)])) {
                end = k;
                break;
            }
        }
    }
    return {field, flattened(scalars, size_t(start), size_t(lo), start == 0 ? Edge::trimmed : Edge::cut),
            flattened(scalars, size_t(lo), size_t(hi)),
            flattened(scalars, size_t(hi), size_t(end), Edge::kept, end == n ? Edge::trimmed : Edge::cut)};
}

} // namespace

ReplaceSnippet snippet(ReplaceField field, const std::u32string& scalars, ScalarRange match, qsizetype radius)
{
    return snippetOf(field, std::span<const char32_t>(scalars), match, radius);
}

namespace {

// One field's matches: how many, and where the first lies in the field's
// normalised text, in UTF-16 units.
struct FieldMatches {
    qsizetype count = 0;
    // The normalised text, when it is not the entry's own.
    QString normalized;
    // The normalised text the offsets are in: `normalized` or the entry's own;
    // null when the entry's own was not converted (it is then all ASCII).
    QStringView text;
    qsizetype firstStart = 0;
    qsizetype firstEnd = 0;
};

// A field's text as the entry holds it. The long texts are held compactly,
// so one is converted whole only when a hit must be judged on it; a snippet
// needs only the stretch around its match.
class FieldText {
public:
    FieldText() = default;
    FieldText(ReplaceField field, const Entry& entry)
    {
        switch (field) {
        case ReplaceField::title:
            m_whole = entry.title;
            m_isConverted = true;
            break;
        case ReplaceField::tidy:
            m_stored = entry.transcript.tidy ? &*entry.transcript.tidy : nullptr;
            break;
        case ReplaceField::raw:
            m_stored = &entry.transcript.raw;
            break;
        case ReplaceField::summary:
            m_stored = entry.summary ? &*entry.summary : nullptr;
            break;
        }
    }

    const QString& whole()
    {
        if (!m_isConverted) {
            m_whole = m_stored ? m_stored->toString() : QString();
            m_isConverted = true;
        }
        return m_whole;
    }

    // The text's bytes when it is held as plain UTF-8; empty otherwise.
    QByteArrayView utf8() const { return m_stored ? m_stored->utf8() : QByteArrayView(); }

    // Asks the processor to load the bytes around offset `at` of an ASCII text
    // while the other fields are searched: such a text is read for nothing
    // but its snippet, and waiting for it from memory cost as much as
    // cutting the snippet.
    void prefetch(qsizetype at) const
    {
        // Only a text held as UTF-8 has its characters at about their
        // offsets; any other form is converted whole for its snippet.
        if (const QByteArrayView bytes = utf8(); !bytes.isEmpty()) {
            __builtin_prefetch(bytes.data());
            __builtin_prefetch(bytes.data() + std::min(at, bytes.size() - 1));
        }
    }

    // UTF-16 units [from, to), fewer where the text is shorter. A text held
    // compressed is unpacked once for all its snippets.
    QString stretch(qsizetype from, qsizetype to) const
    {
        if (!m_isConverted && m_stored && m_stored->isPacked()) {
            m_whole = m_stored->toString();
            m_isConverted = true;
        }
        if (m_isConverted) {
            return m_whole.mid(from, to - from);
        }
        return m_stored ? m_stored->mid(from, to - from) : QString();
    }

private:
    const EntryText* m_stored = nullptr;
    mutable QString m_whole;
    mutable bool m_isConverted = false;
};

// The UTF-16 offset of a scalar offset.
qsizetype unitOffset(QStringView text, qsizetype scalarOffset)
{
    qsizetype unit = 0;
    for (qsizetype k = 0; k < scalarOffset && unit < text.size(); ++k) {
        unit +=
            text[unit].isHighSurrogate() && unit + 1 < text.size() && text[unit + 1].isLowSurrogate() ? 2 : 1;
    }
    return unit;
}

// The field searched scalar by scalar: its matches in its normalised text.
FieldMatches scanned(const Folded& find, QString normalized, bool wholeWords)
{
    const QList<ScalarRange> found = matches(find, normalized, wholeWords);
    if (found.isEmpty()) {
        return {};
    }
    const qsizetype start = unitOffset(normalized, found.front().start);
    const qsizetype end =
        start + unitOffset(QStringView(normalized).sliced(start), found.front().end - found.front().start);
    FieldMatches result{found.size(), std::move(normalized), {}, start, end};
    // Moving a text keeps its characters where they are.
    result.text = result.normalized;
    return result;
}

// Scalars a find text may hold for hits in the search index's folded texts to
// include every match. Each is a starter that no rule joins to a neighbour
// (the text's scalars matched by it too, since their lower-case keys agree):
// a match then begins and ends where folding the text in pieces gives the
// fold of the whole, so its fold lies in the field's fold exactly where the
// text before it folds to, and it equals the find text's fold. The index
// folds case, accents and width and cannot tell matches from neighbours with
// marks, so it only proposes places; each is judged on the text itself.
bool foldsInPlace(char32_t scalar)
{
    struct Range {
        char32_t first;
        char32_t last;
    };
    // Latin, Greek and Cyrillic (without their combining marks), general
    // punctuation and currency signs.
    static constexpr Range ranges[] = {{0x80, 0x2FF},    {0x370, 0x482},   {0x48A, 0x52F},
                                       {0x2010, 0x2027}, {0x2030, 0x205E}, {0x20A0, 0x20C0}};
    if (scalar < 0x80) {
        return true;
    }
    return std::any_of(
               std::begin(ranges), std::end(ranges),
               [scalar](const Range& range) { return scalar >= range.first && scalar <= range.last; }) &&
           u_getIntPropertyValue(UChar32(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER;
}

// The normalised find text as the search index folds it, when hits of it in
// the index's folded texts include every match; nothing otherwise.
std::optional<QByteArray> indexedFind(const QString& normalizedFind)
{
    const std::u32string findScalars = scalars(normalizedFind);
    if (findScalars.empty() || !std::all_of(findScalars.begin(), findScalars.end(), foldsInPlace)) {
        return std::nullopt;
    }
    // A match is placed by the fold of its first scalar, so that must not
    // vanish.
    if (EntrySearch::fold(QStringView(normalizedFind).first(findScalars.front() > 0xFFFF ? 2 : 1))
            .isEmpty()) {
        return std::nullopt;
    }
    return EntrySearch::fold(normalizedFind).toUtf8();
}

EntrySearch::SearchField searchFieldOf(ReplaceField field)
{
    switch (field) {
    case ReplaceField::title:
        return EntrySearch::SearchField::title;
    case ReplaceField::tidy:
        return EntrySearch::SearchField::tidy;
    case ReplaceField::raw:
        return EntrySearch::SearchField::raw;
    case ReplaceField::summary:
        return EntrySearch::SearchField::summary;
    }
    return EntrySearch::SearchField::title;
}

// Whether a run of a field's text (its non-ASCII characters with the one
// before them) is valid UTF-16 in Normalization Form C. Cut before ASCII
// characters, a text is in that form exactly when each of its pieces is.
bool isNormalizedRun(QStringView run)
{
    if (!run.isValidUtf16()) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return false;
    }
    const icu::UnicodeString text(false, reinterpret_cast<const UChar*>(run.utf16()), int32_t(run.size()));
    const UBool normalized = normalizer->isNormalized(text, status);
    return U_SUCCESS(status) && normalized;
}

// The hits of one field, kept per thread: a preview looks at every field of
// the journal, most of them with a few hits.
std::vector<qsizetype>& hitBuffer()
{
    // A field with hits beyond this many gives its room back afterwards.
    constexpr size_t keptHits = 1 << 16;
    thread_local std::vector<qsizetype> hits;
    if (hits.capacity() > keptHits) {
        hits = {};
    }
    return hits;
}

// The field's matches, found from the hits of the folded find text in the
// field's fold. Where the field folded unit for unit a hit gives the one
// place to judge; a hit inside a run (which folded as a whole) has every
// scalar of the run judged. The places come in text order, so keeping each
// accepted match that starts at or after the end of the one before gives
// the matches of the scalar-by-scalar scan.
// `isJudgedByFold`: the find text is ASCII without line breaks and case does
// not matter, so a hit where the field folded unit for unit, between ASCII
// characters, is judged from the fold alone. The field's own text is
// converted only when a hit is to be judged on it or a run checked: a field
// without runs (all ASCII) needs none of it then.
FieldMatches foundInFold(const Folded& find, QByteArrayView word, bool isJudgedByFold,
                         const EntrySearch::Folded& document, EntrySearch::SearchField which, FieldText& text,
                         bool wholeWords)
{
    using Run = EntrySearch::Folded::Run;
    const EntrySearch::Folded::Field& field = document.fields[size_t(which)];
    const char* bytes = document.text.constData();
    const qsizetype fieldEnd = field.start + field.size;
    // Every hit of the field at once, taken in order below; each place asked
    // for lies past the one before.
    std::vector<qsizetype>& hits = hitBuffer();
    hits.clear();
    ByteSearch::findAll(QByteArrayView(bytes + field.start, field.size), word, hits);
    const qsizetype* nextHit = hits.data();
    const qsizetype* const endOfHits = nextHit + hits.size();
    const auto hitFrom = [&](qsizetype from) -> qsizetype {
        while (nextHit != endOfHits && field.start + *nextHit < from) {
            ++nextHit;
        }
        return nextHit != endOfHits ? field.start + *nextHit : -1;
    };
    qsizetype hit = hitFrom(field.start);
    if (hit < 0) {
        return {};
    }
    if (!document.runsAreKnown) {
        return scanned(find, nfc(text.whole()), wholeWords);
    }
    const auto firstRun = std::lower_bound(document.runs.begin(), document.runs.end(), field.start,
                                           [](const Run& run, qsizetype at) { return run.foldedStart < at; });
    const auto endOfRuns =
        std::lower_bound(firstRun, document.runs.end(), fieldEnd + 1,
                         [](const Run& run, qsizetype at) { return run.foldedStart < at; });
    // Without runs every hit lies between ASCII characters.
    const bool isTextRead = firstRun != endOfRuns || !isJudgedByFold;
    static const QString unread;
    const QString& value = isTextRead ? text.whole() : unread;
    for (auto run = firstRun; run != endOfRuns; ++run) {
        if (!isNormalizedRun(
                QStringView(value).sliced(run->originalStart, run->originalEnd - run->originalStart))) {
            return scanned(find, nfc(value), wholeWords);
        }
    }
    FieldMatches found;
    qsizetype nextAllowed = 0;
    const auto accept = [&](qsizetype at, qsizetype end) {
        if (found.count++ == 0) {
            found.firstStart = at;
            found.firstEnd = end;
        }
        nextAllowed = end;
    };
    const auto judge = [&](qsizetype at) {
        if (at < nextAllowed) {
            return;
        }
        if (const std::optional<qsizetype> end = matchAt(find, value, at, wholeWords)) {
            accept(at, *end);
        }
    };
    auto run = firstRun;
    while (hit >= 0) {
        while (run != endOfRuns && run->foldedEnd <= hit) {
            ++run;
        }
        if (run != endOfRuns && run->foldedStart <= hit) {
            for (qsizetype at = run->originalStart; at < run->originalEnd;) {
                judge(at);
                at += value[at].isHighSurrogate() && at + 1 < value.size() && value[at + 1].isLowSurrogate()
                          ? 2
                          : 1;
            }
            hit = hitFrom(run->foldedEnd);
            ++run;
            continue;
        }
        const qsizetype at =
            run == firstRun ? hit - field.start : (run - 1)->originalEnd + (hit - (run - 1)->foldedEnd);
        const qsizetype pieceEnd = run != endOfRuns ? run->foldedStart : fieldEnd;
        const bool followsRun = run != firstRun && (run - 1)->foldedEnd == hit;
        if (isJudgedByFold && hit + word.size() <= pieceEnd && !followsRun) {
            // The hit and the characters around it are ASCII, lower-cased
            // in place: the fold tells all the rule asks of the text.
            const auto isWordByte = [&](qsizetype byte) {
                const char c = bytes[byte];
                return c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            };
            const bool touchesWord =
                wholeWords && ((hit > field.start && isWordByte(hit - 1)) ||
                               (hit + word.size() < fieldEnd && isWordByte(hit + word.size())));
            if (at >= nextAllowed && !touchesWord) {
                accept(at, at + word.size());
            }
        } else {
            judge(at);
        }
        hit = hitFrom(hit + 1);
    }
    if (isTextRead) {
        found.text = value;
    }
    return found;
}

// The snippet around a match at UTF-16 units [start, end) of a normalised
// text, cut from the scalars near it alone: one scalar beyond the most each
// side may show tells whether the text was cut there, as with all of it.
ReplaceSnippet snippetAround(ReplaceField field, QStringView text, qsizetype start, qsizetype end,
                             qsizetype radius)
{
    const auto isPairEndingAt = [text](qsizetype at) {
        return at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate();
    };
    const auto isPairStartingAt = [text](qsizetype at) {
        return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    };
    qsizetype from = start;
    qsizetype lo = 0;
    for (; lo <= radius && from > 0; ++lo) {
        from -= isPairEndingAt(from) ? 2 : 1;
    }
    qsizetype hi = lo;
    for (qsizetype at = start; at < end; ++hi) {
        at += isPairStartingAt(at) ? 2 : 1;
    }
    qsizetype to = end;
    for (qsizetype k = 0; k <= 2 * radius && to < text.size(); ++k) {
        to += isPairStartingAt(to) ? 2 : 1;
    }
    return snippet(field, scalars(text.sliced(from, to - from)), {lo, hi}, radius);
}

// The same for a field all ASCII that was not converted. Where it is held as
// plain UTF-8 a scalar is a byte, and the snippet is cut from the bytes the
// steps above reach. Otherwise it is cut from the stretch of UTF-16 those
// steps can reach (each scalar takes at most two units), and a unit more
// each side, so that a cut through a pair at its ends is never read.
ReplaceSnippet asciiSnippetAround(ReplaceField field, const FieldText& text, qsizetype start, qsizetype end,
                                  qsizetype radius)
{
    if (const QByteArrayView bytes = text.utf8(); !bytes.isEmpty()) {
        const qsizetype from = std::max<qsizetype>(0, start - (radius + 1));
        const qsizetype to = std::min(bytes.size(), end + 2 * radius + 1);
        const std::span<const uchar> scalars(reinterpret_cast<const uchar*>(bytes.data()) + from,
                                             size_t(to - from));
        return snippetOf(field, scalars, {start - from, end - from}, radius);
    }
    const qsizetype from = std::max<qsizetype>(0, start - 2 * (radius + 1) - 1);
    const QString stretch = text.stretch(from, end + 2 * (2 * radius + 1) + 1);
    return snippetAround(field, stretch, start - from, end - from, radius);
}

// How the fields of one entry are searched: scalar by scalar, or from the
// hits in the entry's fold.
struct Search {
    const ReplaceQuery& query;
    const Folded& find;
    // The find text as the index folds it, when its hits are to be used.
    const std::optional<QByteArray>& word;
    bool isJudgedByFold;
    const EntrySearch::Index* index;
};

// The entry's fold as the index holds it, or made now when the index holds
// an older one; null when the fields are searched scalar by scalar.
const EntrySearch::Folded* foldOf(const Search& search, const Entry& entry, qsizetype listPosition,
                                  std::optional<EntrySearch::Folded>& own)
{
    if (!search.word || !search.index) {
        return nullptr;
    }
    const EntrySearch::Index& index = *search.index;
    const qsizetype position = listPosition < index.count() && index.ids()[listPosition] == entry.id
                                   ? listPosition
                                   : index.position(entry.id);
    if (const EntrySearch::Folded* folded = index.folded(position, entry)) {
        return folded;
    }
    own = EntrySearch::foldedSearchableText(entry);
    return &*own;
}

// Whether the entry holds text in the field. Emptiness is read in place: a
// preview looks at every field of the journal.
bool holdsText(ReplaceField field, const Entry& entry)
{
    switch (field) {
    case ReplaceField::title:
        return !entry.title.isEmpty();
    case ReplaceField::tidy:
        return entry.transcript.tidy && !entry.transcript.tidy->isEmpty();
    case ReplaceField::raw:
        return !entry.transcript.raw.isEmpty();
    case ReplaceField::summary:
        return entry.summary && !entry.summary->isEmpty();
    }
    return false;
}

// The preview item of one entry, when it takes part and holds a match.
std::optional<ReplacePlan::Item> planned(const Search& search, const Entry& entry, qsizetype listPosition,
                                         qsizetype snippetRadius)
{
    if (!isEligible(entry)) {
        return std::nullopt;
    }
    std::optional<EntrySearch::Folded> own;
    const EntrySearch::Folded* folded = foldOf(search, entry, listPosition, own);
    ReplaceCounts counts;
    // Indexed by field. The matches view the texts, which are converted at
    // most once each.
    std::array<FieldText, 4> texts;
    std::array<FieldMatches, 4> found;
    for (const ReplaceField field : ReplaceFields::searched(search.query, entry)) {
        if (!holdsText(field, entry)) {
            continue;
        }
        FieldText& text = texts[size_t(field)];
        text = FieldText(field, entry);
        FieldMatches& matches = found[size_t(field)];
        matches = folded ? foundInFold(search.find, *search.word, search.isJudgedByFold, *folded,
                                       searchFieldOf(field), text, search.query.wholeWords)
                         : scanned(search.find, nfc(text.whole()), search.query.wholeWords);
        if (matches.count > 0) {
            counts.insert(field, matches.count);
            if (matches.text.isNull()) {
                text.prefetch(matches.firstStart);
            }
        }
    }
    if (counts.isEmpty()) {
        return std::nullopt;
    }
    std::optional<ReplaceSnippet> cut;
    for (const ReplaceField field : snippetOrder) {
        if (const FieldMatches& matches = found[size_t(field)]; matches.count > 0) {
            cut = matches.text.isNull() ? asciiSnippetAround(field, texts[size_t(field)], matches.firstStart,
                                                             matches.firstEnd, snippetRadius)
                                        : snippetAround(field, matches.text, matches.firstStart,
                                                        matches.firstEnd, snippetRadius);
            break;
        }
    }
    return ReplacePlan::Item{entry.id,
                             entry.createdAt,
                             entry.displayTitle(),
                             entry.isTyped(),
                             ReplaceFields::rawIsVisibleText(entry),
                             std::move(counts),
                             std::move(cut)};
}

// Threads kept for the process: a preview runs at every change of the find
// text, and starting threads each time would cost more than a small journal.
const ParallelChunks& planChunks()
{
    static const ParallelChunks chunks;
    return chunks;
}

bool isListedBefore(const ReplacePlan::Item& a, const ReplacePlan::Item& b)
{
    if (a.createdAt != b.createdAt) {
        return a.createdAt > b.createdAt;
    }
    return a.id > b.id;
}

// The items one run of entries made, in entry order, with each item's
// creation instant as a number, taken where the item is made: reading an
// instant from a date-time with a time zone costs more than the rest of a
// large plan's sort.
struct PlannedRun {
    QList<ReplacePlan::Item> items;
    std::vector<std::optional<qint64>> instants;
};

// The runs' items newest first, equal instants by id, larger first; stable.
// Each item is moved once, straight into its place: a preview of a common
// word lists nearly every entry, and every pass over that many items costs
// as much as a core's share of the matching.
QList<ReplacePlan::Item> newestFirst(QList<PlannedRun> runs)
{
    struct Place {
        qsizetype run;
        qsizetype item;
    };
    size_t count = 0;
    for (const PlannedRun& run : std::as_const(runs)) {
        count += size_t(run.items.size());
    }
    std::vector<Place> order;
    order.reserve(count);
    for (qsizetype run = 0; run < runs.size(); ++run) {
        for (qsizetype item = 0; item < runs[run].items.size(); ++item) {
            order.push_back({run, item});
        }
    }
    const bool instantsAreKnown = std::all_of(runs.begin(), runs.end(), [](const PlannedRun& run) {
        return std::all_of(run.instants.begin(), run.instants.end(),
                           [](const std::optional<qint64>& instant) { return instant.has_value(); });
    });
    const auto isBefore = [&runs = std::as_const(runs), instantsAreKnown](const Place& a, const Place& b) {
        const ReplacePlan::Item& first = runs[a.run].items[a.item];
        const ReplacePlan::Item& second = runs[b.run].items[b.item];
        if (!instantsAreKnown) {
            return isListedBefore(first, second);
        }
        const qint64 firstInstant = *runs[a.run].instants[size_t(a.item)];
        const qint64 secondInstant = *runs[b.run].instants[size_t(b.item)];
        if (firstInstant != secondInstant) {
            return firstInstant > secondInstant;
        }
        return first.id > second.id;
    };
    // The store lists entries newest first, so the items are usually in order.
    if (!std::is_sorted(order.begin(), order.end(), isBefore)) {
        std::stable_sort(order.begin(), order.end(), isBefore);
    } else if (!runs.isEmpty() && runs.front().items.capacity() >= qsizetype(count)) {
        // The first run has room for every item: the others follow it there,
        // and its own items stay where it made them.
        QList<ReplacePlan::Item> items = std::move(runs.front().items);
        for (qsizetype run = 1; run < runs.size(); ++run) {
            for (ReplacePlan::Item& item : runs[run].items) {
                items.append(std::move(item));
            }
        }
        // A sparse plan gives back the room it did not use.
        if (items.capacity() > 2 * items.size()) {
            items.squeeze();
        }
        return items;
    }
    QList<ReplacePlan::Item> items;
    items.reserve(qsizetype(order.size()));
    for (const Place& place : order) {
        items.append(std::move(runs[place.run].items[place.item]));
    }
    return items;
}

} // namespace

ReplacePlan plan(const ReplaceQuery& query, const QList<Entry>& entries, qsizetype snippetRadius,
                 const EntrySearch::Index* index)
{
    ReplacePlan result{query, {}};
    if (query.find.isEmpty()) {
        return result;
    }
    // Each entry is matched on its own, so runs of entries go to every core;
    // `find` is only read there.
    const QString normalizedFind = nfc(query.find);
    const Folded find(normalizedFind, query.matchCase);
    const std::optional<QByteArray> word = index ? indexedFind(normalizedFind) : std::nullopt;
    const bool isJudgedByFold =
        !query.matchCase && std::all_of(find.original.begin(), find.original.end(), [](char32_t scalar) {
            return scalar < 0x80 && scalar != U'\r' && scalar != U'\n';
        });
    const Search search{query, find, word, isJudgedByFold, index};
    constexpr qsizetype entriesPerRun = 256;
    result.items = newestFirst(
        planChunks().map<PlannedRun>(entries.size(), entriesPerRun, [&](qsizetype from, qsizetype to) {
            // Room for every entry of the run: a common word matches nearly
            // all of them, and growing the list would move each item again.
            // The first run, made on the calling thread, has room for the
            // whole plan, so that in the usual order the other runs' items
            // join it there.
            PlannedRun run;
            run.items.reserve(from == 0 ? entries.size() : to - from);
            run.instants.reserve(size_t(to - from));
            for (qsizetype at = from; at < to; ++at) {
                if (std::optional<ReplacePlan::Item> item = planned(search, entries[at], at, snippetRadius)) {
                    const QDateTime& createdAt = item->createdAt;
                    run.instants.push_back(createdAt.isValid() ? std::optional(createdAt.toMSecsSinceEpoch())
                                                               : std::nullopt);
                    run.items.append(std::move(*item));
                }
            }
            // Not a braced list: that would copy the run, and its items
            // would be shared and copied again when moved into place.
            QList<PlannedRun> made;
            made.append(std::move(run));
            return made;
        }));
    return result;
}

} // namespace jg::TextReplace
