#include "JournalCore/Support/TextLayoutBounds.h"

#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <vector>

namespace jg::TextLayoutBounds {

namespace {

constexpr QChar zeroWidthSpace(0x200B);
constexpr QChar ellipsis(0x2026);

// A code unit that extends the character before it: a combining mark, a
// joiner or a variation selector (in this plane; the rest are rare enough to
// count as letters here).
bool isCombining(QChar unit)
{
    const char16_t u = unit.unicode();
    return unit.isMark() || u == 0x200C || u == 0x200D || (u >= 0xFE00 && u <= 0xFE0F);
}

// Where a line may break without a dictionary: white space, a hyphen or a
// slash, and the characters of the scripts written without spaces (CJK,
// kana, Hangul), which break between any two; every surrogate (emoji and
// rarer scripts) is taken as one too, as the shaping of those is bounded by
// the text's length.
bool offersBreak(QChar unit)
{
    const char16_t u = unit.unicode();
    return unit.isSpace() || u == u'-' || u == u'/' || (u >= 0x2E80 && !isCombining(unit));
}

// Cuts one character to its first code points when it carries too many
// combining ones; never inside a surrogate pair.
QStringView cappedCharacter(QStringView character, bool& capped)
{
    qsizetype combining = 0;
    for (qsizetype i = 1; i < character.size(); ++i) {
        if (character[i].isLowSurrogate()) {
            continue;
        }
        if (isCombining(character[i]) && ++combining > maximumCombiningRun) {
            capped = true;
            return character.first(i);
        }
    }
    return character;
}

} // namespace

bool fitsLayout(QStringView text)
{
    if (text.size() > maximumUnits) {
        return false;
    }
    qsizetype line = 0;
    qsizetype unbroken = 0;
    qsizetype combining = 0;
    for (const QChar unit : text) {
        line = TextUnits::isLineBreak(unit.unicode()) ? 0 : line + 1;
        unbroken = offersBreak(unit) ? 0 : unbroken + 1;
        combining = isCombining(unit) ? combining + 1 : 0;
        if (line > maximumLineUnits || unbroken > maximumUnbrokenUnits || combining > maximumCombiningRun) {
            return false;
        }
    }
    return true;
}

DisplayForm displayForm(const QString& text)
{
    const bool fits = fitsLayout(text);
    if (fits && text.size() <= displayUnits) {
        return {text, false};
    }
    const qsizetype limit = fits ? displayUnits : unfitDisplayUnits;
    // Only a bounded prefix is split into characters: one character longer
    // than it ends the form.
    const QStringView head = QStringView(text).first(std::min(text.size(), 4 * limit));
    const std::vector<qsizetype> starts = TextUnits::characterStarts(head);
    DisplayForm form;
    form.text.reserve(limit + limit / displayWordPiece + limit / displayLineUnits + 1);
    qsizetype unbroken = 0;
    qsizetype line = 0;
    qsizetype end = 0;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        bool capped = false;
        const QStringView character =
            cappedCharacter(head.sliced(starts[i], starts[i + 1] - starts[i]), capped);
        // The last character of a cut prefix may go on beyond it: it counts
        // only when capped, that is, when what follows is dropped anyway.
        const bool cut = starts[i + 1] == head.size() && head.size() < text.size();
        if ((cut && !capped) || form.text.size() + character.size() > limit) {
            break;
        }
        const bool breaks = offersBreak(character.front());
        if (TextUnits::isLineBreak(character.front().unicode())) {
            line = 0;
        } else if (line >= displayLineUnits && (breaks || unbroken >= displayWordPiece)) {
            form.text.append(u'\n');
            line = 0;
            unbroken = 0;
        } else if (!breaks && unbroken >= displayWordPiece) {
            form.text.append(zeroWidthSpace);
            unbroken = 0;
            ++line;
        }
        if (breaks) {
            unbroken = 0;
        }
        form.text.append(character);
        line += character.size();
        form.shortened = form.shortened || capped;
        unbroken += character.size();
        end = starts[i + 1];
        if (cut) {
            break;
        }
    }
    if (end < text.size()) {
        form.text.append(ellipsis);
        form.shortened = true;
    }
    return form;
}

} // namespace jg::TextLayoutBounds
