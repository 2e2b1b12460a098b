/*
 * Cuts a text into parts in two stages: `unitsOf` breaks it into paragraphs, sentences or word
 * runs, and `pack` joins neighbouring units again up to a cap. `chunks` first packs at the full
 * limit to learn how many parts are needed, then searches for a smaller cap that keeps to the
 * target count, so that the parts come out even. `partPlan` works from lengths alone and gives a
 * count and a cap that suit `chunks`, while `tailContext` takes the end of a finished part. The
 * functions keep no state between calls.
 */
#include "JournalServices/Refiner/TextChunking.h"

#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <QList>
#include <vector>

namespace jg::TextChunker {

namespace {

// Used both to split the text and to join units again. Packing adds `size()` of a separator to
// character counts, which works because these separators are plain ASCII, one character per code
// unit.
constexpr QStringView paragraphSeparator = u"\n\n";
constexpr QStringView sentenceSeparator = u" ";

// One indivisible piece of the text for packing. The separator joins it to
// the piece before it when both land in the same part; its length is counted
// even for a unit that begins a part, which keeps the balance estimate simple.
struct Unit {
    QString text;
    // Stored because `chunks` packs the same units many times and would otherwise have to segment
    // the text for each trial. It must be above zero, as `packGreedily` reads a length of zero as
    // "no part open".
    qsizetype count = 0;
    QStringView separator;
};

bool isWhitespace(QChar character)
{
    return character.isSpace();
}

void appendUnit(std::vector<Unit>& units, const QString& text, QStringView separator)
{
    units.push_back(Unit{text, TextUnits::characterCount(text), separator});
}

void appendSentenceUnits(std::vector<Unit>& units, const QString& sentence, QStringView separator,
                         qsizetype maxChars)
{
    if (TextUnits::characterCount(sentence) <= maxChars) {
        appendUnit(units, sentence, separator);
        return;
    }
    // Only the first piece takes the caller's separator. The later ones continue the same
    // sentence, so a space joins them, even where the sentence opens a paragraph.
    const QStringList pieces = wordPieces(sentence, maxChars);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        appendUnit(units, pieces[i], i == 0 ? separator : sentenceSeparator);
    }
}

std::vector<Unit> unitsOf(const QString& trimmedText, qsizetype maxChars)
{
    std::vector<Unit> units;
    // Longer runs of line feeds leave pieces that are empty or begin with a line feed:
    // "A\n\n\n\nB" gives "A", "" and "B". The trim and the test for empty below take care of both.
    const QStringList pieces = trimmedText.split(paragraphSeparator.toString());
    for (const QString& piece : pieces) {
        const QString paragraph = piece.trimmed();
        if (paragraph.isEmpty()) {
            continue;
        }
        // A paragraph that fits stays one unit, so its single line breaks survive. In one that is
        // cut, sentences are trimmed and joined by spaces instead.
        if (TextUnits::characterCount(paragraph) <= maxChars) {
            appendUnit(units, paragraph, paragraphSeparator);
            continue;
        }
        const QStringList paragraphSentences = sentences(paragraph);
        for (qsizetype i = 0; i < paragraphSentences.size(); ++i) {
            appendSentenceUnits(units, paragraphSentences[i], i == 0 ? paragraphSeparator : sentenceSeparator,
                                maxChars);
        }
    }
    return units;
}

// Greedy packing: each unit joins the current part while the part stays
// within the cap; otherwise it starts the next part. The visitor sees every
// closed part's units as [first, last).
template <typename Visitor>
void packGreedily(const std::vector<Unit>& units, qsizetype cap, Visitor&& closePart)
{
    size_t first = 0;
    qsizetype currentLength = 0;
    // With counts 5, 4 and 6, one-character separators and a cap of 10, the first two units fill a
    // part (5 + 1 + 4 = 10) and the third starts another.
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        // True only for the first unit, since units are never empty. A unit that opens a part is
        // taken without a test, so one longer than the cap still gets a part of its own.
        if (currentLength == 0) {
            first = i;
            currentLength = unit.count;
        } else if (currentLength + unit.separator.size() + unit.count > cap) {
            closePart(first, i);
            first = i;
            currentLength = unit.count;
        } else {
            currentLength += unit.separator.size() + unit.count;
        }
    }
    // The last part has no following unit to close it. With no units at all, the visitor is not
    // called.
    if (currentLength > 0) {
        closePart(first, units.size());
    }
}

qsizetype packedCount(const std::vector<Unit>& units, qsizetype cap)
{
    qsizetype count = 0;
    // Runs the same pass as `pack`, so the number equals the size of its result for the same cap,
    // without building strings.
    packGreedily(units, cap, [&count](size_t, size_t) { ++count; });
    return count;
}

QStringList pack(const std::vector<Unit>& units, qsizetype cap)
{
    QStringList parts;
    packGreedily(units, cap, [&](size_t first, size_t end) {
        // The separator of the first unit is left out, as nothing stands before it in this part.
        QString part = units[first].text;
        for (size_t i = first + 1; i < end; ++i) {
            part += units[i].separator;
            part += units[i].text;
        }
        parts.append(part);
    });
    return parts;
}

} // namespace

PartPlan partPlan(qsizetype length, qsizetype maxChars, qsizetype concurrency)
{
    maxChars = std::max<qsizetype>(maxChars, 1);
    // Rounds up: 10,000 characters at 3000 need 4 parts.
    const qsizetype raw = length < 1 ? 0 : (length + maxChars - 1) / maxChars;
    if (raw < 1) {
        return {1, maxChars};
    }
    // A concurrency below 2 becomes batches of one; every count is then a whole number of batches
    // and is returned as it is.
    const qsizetype batchSize = concurrency >= 2 ? concurrency : 1;
    if (batchSize >= raw || raw % batchSize == 0) {
        return {raw, maxChars};
    }
    // Here `raw` is above `batchSize`, so there are at least two batches and `lower` is never
    // zero. For 13,000 characters at 3000 and 4, `raw` is 5, `lower` is 4 and `widened` is 3750; 4
    // * 3750 = 15,000 holds the text.
    const qsizetype batches = (raw + batchSize - 1) / batchSize;
    const qsizetype lower = batchSize * (batches - 1);
    // Multiplying before dividing keeps the quarter exact to the character; limits below 4 stay as
    // they are.
    const qsizetype widened = maxChars * 5 / 4;
    if (lower * widened >= length) {
        return {lower, widened};
    }
    return {batchSize * batches, maxChars};
}

QStringList chunks(const QString& text, qsizetype maxChars, std::optional<qsizetype> parts)
{
    maxChars = std::max<qsizetype>(maxChars, 1);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    // Comes before `parts` is looked at, so a text that fits is never spread over several parts.
    if (TextUnits::characterCount(trimmed) <= maxChars) {
        return {trimmed};
    }

    const std::vector<Unit> units = unitsOf(trimmed, maxChars);
    const qsizetype packed = packedCount(units, maxChars);
    // A requested count below what packing at the limit needs is ignored, because fewer parts
    // could not hold the units.
    const qsizetype target = std::max<qsizetype>(parts && *parts > packed ? *parts : packed, 1);

    qsizetype total = 0;
    qsizetype longest = 0;
    for (const Unit& unit : units) {
        total += unit.count + unit.separator.size();
        longest = std::max(longest, unit.count);
    }
    // The search starts at the average part size, but not below the longest unit, which cannot be
    // cut further.
    qsizetype lo = std::max(longest, total / target);
    if (lo >= maxChars) {
        return pack(units, lo);
    }
    // The smallest cap that still packs into the target number of parts gives
    // the most even parts.
    qsizetype hi = maxChars;
    // `hi` always packs into at most `target` parts, and a larger cap never needs more. Four
    // paragraphs of 300 characters at a limit of 1000 pack greedily into 904 and 300; the search
    // ends at 604, which gives 602 and 602.
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (packedCount(units, mid) > target) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return pack(units, lo);
}

QString tailContext(const QString& text, qsizetype length)
{
    if (TextUnits::characterCount(text) <= length) {
        return text;
    }
    QStringView tail = TextUnits::lastCharacters(text, length);
    // The words before the first whitespace go even when the cut fell between two words: the last
    // 9 characters of "one two three" are "two three", and the result is "…three". With no
    // whitespace the tail stays whole.
    const auto firstWhitespace = std::find_if(tail.begin(), tail.end(), isWhitespace);
    if (firstWhitespace != tail.end()) {
        tail = tail.sliced(firstWhitespace - tail.begin());
    }
    return QStringLiteral("…") + tail.trimmed().toString();
}

QStringList sentences(const QString& paragraph)
{
    QStringList found;
    for (const QStringView sentence : TextUnits::sentences(paragraph)) {
        const QStringView trimmed = sentence.trimmed();
        if (!trimmed.isEmpty()) {
            found.append(trimmed.toString());
        }
    }
    // Keeps the text from being lost when segmentation finds nothing; `unitsOf` relies on at least
    // one sentence coming back.
    if (found.isEmpty()) {
        found.append(paragraph);
    }
    return found;
}

QStringList wordPieces(const QString& sentence, qsizetype maxChars)
{
    maxChars = std::max<qsizetype>(maxChars, 1);
    QStringList pieces;
    QString current;
    qsizetype currentLength = 0;
    for (QStringView word : TextUnits::words(sentence)) {
        qsizetype length = TextUnits::characterCount(word);
        if (length > maxChars) {
            // The run collected so far comes before the long word in the text, so it must be
            // stored first to keep the order.
            if (!current.isEmpty()) {
                pieces.append(current);
                current.clear();
                currentLength = 0;
            }
            const std::vector<qsizetype> starts = TextUnits::characterStarts(word);
            size_t cut = 0;
            // Stops while a rest is left, so `starts[next]` exists and the rest is never empty. A
            // word of 25 characters at a limit of 10 gives two pieces of 10, and the last 5 go on
            // as a word that following ones may join.
            while (length > maxChars) {
                const size_t next = cut + static_cast<size_t>(maxChars);
                pieces.append(word.sliced(starts[cut], starts[next] - starts[cut]).toString());
                cut = next;
                length -= maxChars;
            }
            word = word.sliced(starts[cut]);
        }
        if (current.isEmpty()) {
            current = word.toString();
            currentLength = length;
        } else if (currentLength + 1 + length > maxChars) {
            pieces.append(current);
            current = word.toString();
            currentLength = length;
        } else {
            current += u' ';
            current += word;
            currentLength += 1 + length;
        }
    }
    if (!current.isEmpty()) {
        pieces.append(current);
    }
    return pieces;
}

} // namespace jg::TextChunker
