/*
 * Turns inline Markdown into plain text with format ranges, and handles those ranges afterwards.
 * Parser works in three passes over a shared list of pieces: scan() cuts the text into text pieces
 * and delimiter runs, matchEmphasis() pairs the runs and records where styles begin and end, and
 * assemble() joins the pieces into text and ranges. overlay() merges two range lists, and insert()
 * writes the result through a text cursor. isFollowable() decides which destinations count as
 * links, both while parsing and again in open(), which passes the address to a replaceable opener
 * shared by the whole process.
 */
#include "JournalGlimm/Style/InlineMarkdown.h"

#include <algorithm>
#include <array>
#include <climits>
#include <QDesktopServices>
#include <QFont>
#include <QHash>
#include <QRegularExpression>
#include <QTextCursor>
#include <vector>

namespace jg {

namespace {

using FormatRange = QTextLayout::FormatRange;

// CommonMark's bound on parentheses nested in a link destination.
constexpr int deepestDestinationParentheses = 32;

// The delimiter characters of emphasis and strikethrough, each with its own
// stack bottoms.
constexpr std::array<char16_t, 3> delimiterCharacters{u'*', u'_', u'~'};

// Strikethrough takes runs of one or two tildes; a longer run is text.
constexpr qsizetype longestTildeRun = 2;

// The characters a backslash turns into plain text.
bool isEscapable(QChar c)
{
    // Limited to ASCII, so a backslash before a letter, a digit or a non-ASCII character stays in
    // the text as a backslash.
    return c.unicode() < 128 && (c.isPunct() || c.isSymbol());
}

// The index must lie inside the text. A backslash at the very end escapes nothing and is kept as
// text.
bool isEscapeAt(QStringView text, qsizetype index)
{
    return text[index] == u'\\' && index + 1 < text.size() && isEscapable(text[index + 1]);
}

// One stretch of the text between markup, or a run of delimiter characters
// that emphasis may consume.
struct Piece {
    // Text pieces: their characters and any formats inside them (a link's
    // label), relative to the piece.
    InlineMarkdown::Text content;
    bool code = false;
    QString href;

    // Delimiter runs: the character, how many are left unconsumed, how many
    // there were, and whether the run may open or close emphasis.
    QChar delimiter;
    // Stays 0 for text pieces, which is how matchEmphasis() tells them from runs. What is left
    // after matching is printed as literal characters.
    int count = 0;
    // Doesn't change while matching uses up the run, because pairs() compares the lengths as they
    // were written.
    int original = 0;
    bool canOpen = false;
    bool canClose = false;
};

// Appends a range that starts at or after the end of the last one, joining
// the two when they touch and look the same.
void appendRange(QList<FormatRange>& formats, const FormatRange& range)
{
    if (!formats.isEmpty() && formats.last().start + formats.last().length == range.start &&
        formats.last().format == range.format) {
        formats.last().length += range.length;
    } else {
        formats.append(range);
    }
}

// The start of the text counts as a space, so a marker there is judged as if it followed
// whitespace. Surrogate pairs are joined, since half a pair says nothing about whether the
// character is punctuation or a symbol.
char32_t codePointBefore(QStringView text, qsizetype index)
{
    if (index <= 0) {
        return U' ';
    }
    const QChar low = text[index - 1];
    if (low.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate()) {
        return QChar::surrogateToUcs4(text[index - 2], low);
    }
    return low.unicode();
}

// Mirrors codePointBefore() for the character that follows a run: the end of the text counts as a
// space.
char32_t codePointAt(QStringView text, qsizetype index)
{
    if (index >= text.size()) {
        return U' ';
    }
    const QChar high = text[index];
    if (high.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(high, text[index + 1]);
    }
    return high.unicode();
}

bool isWhitespace(char32_t c)
{
    return QChar::isSpace(c);
}

bool isPunctuation(char32_t c)
{
    return QChar::isPunct(c) || QChar::isSymbol(c);
}

// Marks each opening bracket with the index of its closing partner, or -1.
QList<qsizetype> matchingBrackets(QStringView text)
{
    // A closing bracket takes the innermost bracket still open. In "[a[b]" the bracket at 2 gets
    // partner 4, while the one at 0 stays at -1. Computing this once spares link() a search from
    // each bracket.
    QList<qsizetype> partner(text.size(), -1);
    QList<qsizetype> open;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (isEscapeAt(text, index)) {
            // Steps over the escaped character, so an escaped bracket neither opens nor closes a
            // pair.
            ++index;
        } else if (text[index] == u'[') {
            open.append(index);
        } else if (text[index] == u']' && !open.isEmpty()) {
            partner[open.takeLast()] = index;
        }
    }
    return partner;
}

qsizetype runLength(QStringView text, qsizetype index)
{
    qsizetype end = index;
    while (end < text.size() && text[end] == text[index]) {
        ++end;
    }
    return end - index;
}

// The starts of the backtick runs of each length, in order, so a code span
// finds its closing run without rescanning the text.
QHash<qsizetype, QList<qsizetype>> backtickRuns(QStringView text)
{
    // Runs are recorded whole: "`a``b`" gives starts 0 and 5 for length 1 and start 2 for length
    // 2. The starts are in ascending order, which the binary search in codeSpan() relies on.
    QHash<qsizetype, QList<qsizetype>> runs;
    for (qsizetype index = 0; index < text.size();) {
        if (text[index] != u'`') {
            ++index;
            continue;
        }
        const qsizetype length = runLength(text, index);
        runs[length].append(index);
        index += length;
    }
    return runs;
}

// Parses one text once. It holds a view, so the characters must outlive the parser; the result has
// strings of its own. With links not allowed, "[" and "<" are ordinary characters and the bracket
// table stays empty, as link() is then not called.
class Parser {
public:
    Parser(QStringView text, bool linksAllowed)
        : m_text(text), m_linksAllowed(linksAllowed),
          m_brackets(linksAllowed ? matchingBrackets(text) : QList<qsizetype>{}),
          m_backticks(backtickRuns(text))
    {
    }

    InlineMarkdown::Text run()
    {
        // The order matters: matching needs the complete list of pieces, and assembling needs the
        // depth changes and leftover counts that matching produces.
        scan();
        matchEmphasis();
        return assemble();
    }

private:
    void scan()
    {
        qsizetype index = 0;
        while (index < m_text.size()) {
            const QChar c = m_text[index];
            // Escapes are tested first, so an escaped marker goes into the pending text before it
            // could start a span, a run or a link. The helpers below return the index where
            // scanning goes on, which is past the character they were given.
            if (isEscapeAt(m_text, index)) {
                m_pending.append(m_text[index + 1]);
                index += 2;
            } else if (c == u'`') {
                index = codeSpan(index);
            } else if (std::find(delimiterCharacters.begin(), delimiterCharacters.end(), c.unicode()) !=
                       delimiterCharacters.end()) {
                index = delimiterRun(index);
            } else if (c == u'[' && m_linksAllowed) {
                index = link(index);
            } else if (c == u'<' && m_linksAllowed) {
                index = autolink(index);
            } else {
                m_pending.append(c);
                ++index;
            }
        }
        flush();
    }

    // Turns the collected plain characters into a piece. It must run before another kind of piece
    // is added, or the text in front of that piece would end up behind it.
    void flush()
    {
        if (m_pending.isEmpty()) {
            return;
        }
        Piece piece;
        piece.content.plain = m_pending;
        m_pieces.push_back(std::move(piece));
        m_pending.clear();
    }

    qsizetype codeSpan(qsizetype index)
    {
        const qsizetype length = runLength(m_text, index);
        const QList<qsizetype>& sameLength = m_backticks.value(length);
        // Finds the first run of the same length that starts after this one. Runs of other lengths
        // in between become part of the code.
        const auto closing = std::upper_bound(sameLength.begin(), sameLength.end(), index);
        if (closing == sameLength.end()) {
            // The whole run becomes text at once, so its tail is not tried as a shorter opening
            // run.
            m_pending.append(m_text.mid(index, length));
            return index + length;
        }
        QString content = m_text.mid(index + length, *closing - index - length).toString();
        // One space on each side lets a span begin or end with a backtick.
        const bool padded = content.size() >= 2 && content.front() == u' ' && content.back() == u' ';
        // "`` `a` ``" holds " `a` " and is shown as "`a`". A span made of spaces alone keeps them.
        if (padded && !content.trimmed().isEmpty()) {
            content = content.mid(1, content.size() - 2);
        }
        flush();
        Piece piece;
        piece.content.plain = content;
        piece.code = true;
        m_pieces.push_back(std::move(piece));
        return *closing + length;
    }

    qsizetype delimiterRun(qsizetype index)
    {
        const qsizetype length = runLength(m_text, index);
        const char32_t before = codePointBefore(m_text, index);
        const char32_t after = codePointAt(m_text, index + length);
        // A run leans left when it touches the text after it, and right when it touches the text
        // before it. In "a *b* c" the first star has a space before and "b" after, so it can only
        // open; the second can only close.
        const bool leftFlanking =
            !isWhitespace(after) && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
        const bool rightFlanking =
            !isWhitespace(before) && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
        // Tested before flush(), so an overlong run joins the pending text around it instead of
        // becoming a piece.
        if (m_text[index] == u'~' && length > longestTildeRun) {
            m_pending.append(m_text.mid(index, length));
            return index + length;
        }
        flush();
        Piece piece;
        piece.delimiter = m_text[index];
        piece.count = int(std::min<qsizetype>(length, INT_MAX));
        piece.original = piece.count;
        if (piece.delimiter == u'_') {
            // Underscores inside a word (snake_case) never emphasise.
            piece.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            // A run that flanks both ways has punctuation on both sides or on neither. With
            // punctuation it may both open and close; inside a word, as in "snake_case", it may do
            // neither.
            piece.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        } else {
            piece.canOpen = leftFlanking;
            piece.canClose = rightFlanking;
        }
        m_pieces.push_back(std::move(piece));
        return index + length;
    }

    // "[label](destination)" or "[label](destination "title")"; anything
    // else leaves the bracket as text.
    qsizetype link(qsizetype index)
    {
        const qsizetype close = m_brackets[index];
        // Gives up on the link but turns just the bracket into text. Scanning goes on right behind
        // it, so markup inside the label still counts.
        const auto literal = [&] {
            m_pending.append(u'[');
            return index + 1;
        };
        if (close < 0 || close + 1 >= m_text.size() || m_text[close + 1] != u'(') {
            return literal();
        }
        // Skips the "](" that was just checked. An empty destination is accepted here and is dealt
        // with by isFollowable() below.
        qsizetype cursor = skipSpaces(close + 2);
        const std::optional<std::pair<QString, qsizetype>> destination = linkDestination(cursor);
        if (!destination) {
            return literal();
        }
        cursor = skipSpaces(destination->second);
        if (cursor < m_text.size() && m_text[cursor] != u')') {
            if (cursor == destination->second) {
                return literal(); // a title must be set apart by a space
            }
            const std::optional<qsizetype> afterTitle = linkTitle(cursor);
            if (!afterTitle) {
                return literal();
            }
            cursor = skipSpaces(*afterTitle);
        }
        if (cursor >= m_text.size() || m_text[cursor] != u')') {
            return literal();
        }
        flush();
        Piece piece;
        // The label gets a parser of its own with links turned off, so links don't nest and the
        // recursion is one level deep. It also keeps emphasis markers inside the label from
        // pairing with markers outside it.
        piece.content = Parser(m_text.mid(index + 1, close - index - 1), false).run();
        // A destination that can't be followed still uses up the whole link syntax: the label is
        // shown as text without a link.
        if (InlineMarkdown::isFollowable(QUrl(destination->first, QUrl::StrictMode))) {
            piece.href = destination->first;
        }
        m_pieces.push_back(std::move(piece));
        return cursor + 1;
    }

    // "<scheme:destination>" or "<name@host>", shown without the brackets;
    // anything else leaves the bracket as text. The text inside is taken as
    // written: no escapes, no emphasis.
    qsizetype autolink(qsizetype index)
    {
        // An autolink holds no space and no "<", so the search stops there and
        // a text full of brackets stays linear.
        qsizetype close = index + 1;
        while (close < m_text.size() && m_text[close] != u'>' && m_text[close] != u'<' &&
               !m_text[close].isSpace()) {
            ++close;
        }
        const bool closed = close < m_text.size() && m_text[close] == u'>';
        // Without a closing ">" this stays empty, which both checks below reject, so the bracket
        // falls through to plain text.
        const QStringView inside = closed ? m_text.mid(index + 1, close - index - 1) : QStringView();
        QString destination;
        if (isAbsoluteURI(inside)) {
            destination = inside.toString();
        } else if (isEmailAddress(inside)) {
            destination = QStringLiteral("mailto:") + inside.toString();
        } else {
            m_pending.append(u'<');
            return index + 1;
        }
        flush();
        Piece piece;
        piece.content.plain = inside.toString();
        // Other schemes, mailto included, lose their brackets but get no link, because
        // isFollowable() accepts http and https alone.
        if (InlineMarkdown::isFollowable(QUrl(destination, QUrl::StrictMode))) {
            piece.href = destination;
        }
        m_pieces.push_back(std::move(piece));
        return close + 1;
    }

    // A scheme of 2 to 32 letters, digits, "+", "." or "-" starting with a
    // letter, a colon, then no space, control character or "<".
    static bool isAbsoluteURI(QStringView text)
    {
        const qsizetype colon = text.indexOf(u':');
        // A missing colon gives -1 and fails the first test, so text[0] is not read from an empty
        // view. "a:b" fails too, as its scheme has one letter.
        if (colon < 2 || colon > 32 || !isAsciiLetter(text[0])) {
            return false;
        }
        for (const QChar c : text.first(colon)) {
            if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'.' && c != u'-') {
                return false;
            }
        }
        return std::none_of(text.begin() + colon, text.end(), [](QChar c) {
            return c.isSpace() || c.category() == QChar::Other_Control || c == u'<';
        });
    }

    // Each part of the domain has at most 63 characters: one first, up to 61 in the middle and one
    // last, with no hyphen at either end. A dot isn't required, so "a@b" matches. The pattern is
    // built once and reused.
    static bool isEmailAddress(QStringView text)
    {
        static const QRegularExpression address(
            QStringLiteral("^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
                           "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$"));
        return address.match(text).hasMatch();
    }

    static bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

    // Line breaks are not skipped, so a link whose parts are split over lines stays text.
    qsizetype skipSpaces(qsizetype index) const
    {
        while (index < m_text.size() && (m_text[index] == u' ' || m_text[index] == u'\t')) {
            ++index;
        }
        return index;
    }

    // The destination and the index just past it.
    std::optional<std::pair<QString, qsizetype>> linkDestination(qsizetype index) const
    {
        // The form in angle brackets may hold spaces and unbalanced parentheses. A second "<" or a
        // line break before the ">" makes it no destination.
        if (index < m_text.size() && m_text[index] == u'<') {
            for (qsizetype end = index + 1; end < m_text.size(); ++end) {
                const QChar c = m_text[end];
                if (c == u'>') {
                    return std::pair{m_text.mid(index + 1, end - index - 1).toString(), end + 1};
                }
                if (c == u'<' || c == u'\n') {
                    return std::nullopt;
                }
            }
            return std::nullopt;
        }
        // In the bare form, balanced parentheses belong to the destination. For "a(b))" the first
        // ")" brings the depth back to 0 and is kept, and the second stops the loop, so "a(b)" is
        // returned with the index of the link's own closing parenthesis.
        int depth = 0;
        qsizetype end = index;
        QString destination;
        for (; end < m_text.size(); ++end) {
            const QChar c = m_text[end];
            if (c.isSpace() || c.category() == QChar::Other_Control) {
                break;
            }
            if (isEscapeAt(m_text, end)) {
                // Moves on to the escaped character and stores it without its backslash. An
                // escaped parenthesis therefore doesn't change the depth.
                destination.append(m_text[++end]);
                continue;
            }
            if (c == u'(') {
                if (++depth > deepestDestinationParentheses) {
                    return std::nullopt;
                }
            } else if (c == u')') {
                if (depth == 0) {
                    break;
                }
                --depth;
            }
            destination.append(c);
        }
        if (depth != 0) {
            return std::nullopt;
        }
        return std::pair{destination, end};
    }

    // The index just past a quoted title.
    std::optional<qsizetype> linkTitle(qsizetype index) const
    {
        // The index must be inside the text, which link() has checked. The title's words are
        // dropped; the caller needs to know just where it ends.
        const QChar open = m_text[index];
        const QChar close = open == u'(' ? QChar(u')') : open;
        if (open != u'"' && open != u'\'' && open != u'(') {
            return std::nullopt;
        }
        const qsizetype end = m_text.indexOf(close, index + 1);
        return end < 0 ? std::nullopt : std::optional(end + 1);
    }

    // CommonMark's delimiter-run algorithm: each closer, left to right, takes
    // the nearest opener of its character below it. The bottoms remember where
    // a search already failed, which keeps a text full of unmatched markers
    // linear.
    void matchEmphasis()
    {
        const auto size = qsizetype(m_pieces.size());
        // These lists hold changes, not depths: plus one at the piece after an opener and minus
        // one at its closer. assemble() adds them up from the left, so a pair costs two writes
        // however much text it spans.
        m_emphasisDepth.fill(0, size + 1);
        m_strongDepth.fill(0, size + 1);
        m_strikeDepth.fill(0, size + 1);
        // Links the delimiter runs into a doubly linked list of piece indices, leaving out text
        // pieces. Runs that can no longer pair are taken out, so later searches don't visit them.
        QList<qsizetype> previous(size, -1);
        QList<qsizetype> next(size, -1);
        qsizetype last = -1;
        qsizetype first = -1;
        for (qsizetype index = 0; index < size; ++index) {
            if (m_pieces[index].count == 0) {
                continue;
            }
            previous[index] = last;
            if (last >= 0) {
                next[last] = index;
            } else {
                first = index;
            }
            last = index;
        }
        // The removed run keeps its own two links, which lets the loop further down step on from a
        // run it has just unlinked.
        const auto unlink = [&](qsizetype index) {
            if (previous[index] >= 0) {
                next[previous[index]] = next[index];
            }
            if (next[index] >= 0) {
                previous[next[index]] = previous[index];
            }
        };

        std::array<qsizetype, delimiterCharacters.size() * 2 * 3> bottoms;
        bottoms.fill(-1);
        qsizetype current = first;
        while (current >= 0) {
            Piece& closer = m_pieces[current];
            if (!closer.canClose) {
                current = next[current];
                continue;
            }
            const qsizetype character = std::find(delimiterCharacters.begin(), delimiterCharacters.end(),
                                                  closer.delimiter.unicode()) -
                                        delimiterCharacters.begin();
            // The slot reflects what pairs() looks at in a closer: its character, whether it can
            // also open, and its length modulo three. An underscore run of 4 that can also open
            // gets (1 * 2 + 1) * 3 + 1 = 10 of 18 slots. A failed search therefore holds for later
            // closers in the same slot.
            qsizetype& bottom = bottoms[(character * 2 + (closer.canOpen ? 1 : 0)) * 3 + closer.original % 3];
            qsizetype opener = previous[current];
            while (opener >= 0 && opener > bottom && !pairs(m_pieces[opener], closer)) {
                opener = previous[opener];
            }
            if (opener < 0 || opener <= bottom) {
                // Later closers of this kind stop here, since the runs up to this one have been
                // ruled out for them. The bottom is compared by position, so it stays usable even
                // if that run is unlinked.
                bottom = previous[current];
                const qsizetype following = next[current];
                // A run that can also open stays in the list, as a later closer may still pair
                // with it.
                if (!closer.canOpen) {
                    unlink(current);
                }
                current = following;
                continue;
            }
            Piece& open = m_pieces[opener];
            const bool strike = closer.delimiter == u'~';
            // Tildes are used up whole, while stars and underscores go two at a time for bold or
            // one for italic. For "***a***" the first round takes 2 from both runs and makes the
            // text bold; the second takes the remaining 1 and makes it italic as well.
            const int used = strike ? closer.count : open.count >= 2 && closer.count >= 2 ? 2 : 1;
            QList<int>& depth = strike ? m_strikeDepth : used == 2 ? m_strongDepth : m_emphasisDepth;
            ++depth[opener + 1];
            --depth[current];
            open.count -= used;
            closer.count -= used;
            // Markers between a pair can no longer pair with anything.
            for (qsizetype between = next[opener]; between >= 0 && between != current;
                 between = next[between]) {
                unlink(between);
            }
            next[opener] = current;
            previous[current] = opener;
            if (open.count == 0) {
                unlink(opener);
            }
            // A closer with markers left stays current and looks for another opener in the next
            // round. Each round uses up at least one marker, so this ends.
            if (closer.count == 0) {
                const qsizetype following = next[current];
                unlink(current);
                current = following;
            }
        }
    }

    // Compares original lengths, not what is left. In "*a**b*" the middle run can both open and
    // close, and 1 + 2 is a multiple of three, so it pairs with neither neighbour. The outer stars
    // pair, as 1 + 1 = 2, and the middle one is printed as text.
    static bool pairs(const Piece& opener, const Piece& closer)
    {
        if (opener.delimiter != closer.delimiter || !opener.canOpen || opener.count == 0) {
            return false;
        }
        // Tildes pair only with a run as long as their own.
        if (opener.delimiter == u'~') {
            return opener.original == closer.original;
        }
        // A run that could both open and close pairs only when the lengths
        // do not add up to a multiple of three (unless both are multiples).
        if ((opener.canClose || closer.canOpen) && (opener.original + closer.original) % 3 == 0) {
            return opener.original % 3 == 0 && closer.original % 3 == 0;
        }
        return true;
    }

    InlineMarkdown::Text assemble() const
    {
        InlineMarkdown::Text result;
        int emphasis = 0;
        int strong = 0;
        int strike = 0;
        for (qsizetype index = 0; index < qsizetype(m_pieces.size()); ++index) {
            // The changes are added before the piece is styled, so a style starts with the piece
            // after the opener and is already off at the closer.
            emphasis += m_emphasisDepth[index];
            strong += m_strongDepth[index];
            strike += m_strikeDepth[index];
            const Piece& piece = m_pieces[index];
            QTextCharFormat format;
            if (emphasis > 0) {
                format.setFontItalic(true);
            }
            if (strong > 0) {
                format.setFontWeight(QFont::Bold);
            }
            if (strike > 0) {
                format.setFontStrikeOut(true);
            }
            if (piece.code) {
                format.setFontFixedPitch(true);
                format.setFontFamilies(
                    QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
            }
            if (!piece.href.isEmpty()) {
                format.setAnchor(true);
                format.setAnchorHref(piece.href);
                format.setFontUnderline(true);
            }
            const int start = int(result.plain.size());
            if (!piece.delimiter.isNull()) {
                // Prints the markers that found no partner. A run used up completely adds nothing
                // and is skipped by the length check below.
                result.plain.append(QString(piece.count, piece.delimiter));
            } else {
                result.plain.append(piece.content.plain);
            }
            const int length = int(result.plain.size()) - start;
            if (length == 0) {
                continue;
            }
            // A link's label brings formats of its own, set over the piece's.
            InlineMarkdown::Text stretch;
            // Unstyled text gets no range, so gaps between ranges mean the default look.
            if (!format.properties().isEmpty()) {
                stretch.formats.append(FormatRange{start, length, format});
            }
            QList<FormatRange> inner;
            for (const FormatRange& range : piece.content.formats) {
                // The label's ranges count from the start of the label and are moved to where it
                // stands in the result.
                inner.append(FormatRange{start + range.start, range.length, range.format});
            }
            InlineMarkdown::overlay(stretch, inner);
            for (const FormatRange& range : stretch.formats) {
                // Neighbouring pieces with the same look become one range: in "**a_b**" the
                // unmatched underscore splits the text into three bold pieces, which end up as a
                // single range.
                appendRange(result.formats, range);
            }
        }
        return result;
    }

    QStringView m_text;
    bool m_linksAllowed;
    QList<qsizetype> m_brackets;
    QHash<qsizetype, QList<qsizetype>> m_backticks;
    QString m_pending;
    // A vector, so that growing it moves the pieces instead of copying them.
    std::vector<Piece> m_pieces;
    QList<int> m_emphasisDepth;
    QList<int> m_strongDepth;
    QList<int> m_strikeDepth;
};

// Holds the one opener that setOpener() replaces and open() calls, created on first use. By
// default it hands the address to the desktop.
InlineMarkdown::Opener& currentOpener()
{
    static InlineMarkdown::Opener opener = [](const QUrl& url) {
        QDesktopServices::openUrl(url);
    };
    return opener;
}

} // namespace

InlineMarkdown::Text InlineMarkdown::parse(const QString& markdown)
{
    return Parser(markdown, true).run();
}

// Both lists must be in order and free of overlaps within themselves, because the lookup below
// moves forward and doesn't go back.
void InlineMarkdown::overlay(Text& text, const QList<FormatRange>& layer)
{
    if (layer.isEmpty()) {
        return;
    }
    // Every place where a range of either list starts or ends, in order; each
    // stretch between two of them has one base format and one layer format.
    QList<int> cuts;
    cuts.reserve((text.formats.size() + layer.size()) * 2);
    for (const QList<FormatRange>* ranges : {&std::as_const(text.formats), &layer}) {
        for (const FormatRange& range : *ranges) {
            cuts.append(range.start);
            cuts.append(range.start + range.length);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    QList<FormatRange> merged;
    qsizetype base = 0;
    qsizetype top = 0;
    // Returns the format of the range covering a position, or null in a gap. The index is kept
    // between calls, which works because the positions grow. Looking at a stretch's start is
    // enough, as no range begins or ends inside it.
    const auto covering = [](const QList<FormatRange>& ranges, qsizetype& index,
                             int at) -> const QTextCharFormat* {
        while (index < ranges.size() && ranges[index].start + ranges[index].length <= at) {
            ++index;
        }
        return index < ranges.size() && ranges[index].start <= at ? &ranges[index].format : nullptr;
    };
    // With a base range over 0 to 5 and a layer range over 3 to 8, the cuts are 0, 3, 5 and 8:
    // first the base alone, then both, then the layer alone.
    for (qsizetype cut = 0; cut + 1 < cuts.size(); ++cut) {
        const int start = cuts[cut];
        const QTextCharFormat* below = covering(text.formats, base, start);
        const QTextCharFormat* above = covering(layer, top, start);
        if (!below && !above) {
            continue;
        }
        QTextCharFormat format = below ? *below : QTextCharFormat();
        if (above) {
            // Where both set the same property the layer wins; the base's other properties stay.
            format.merge(*above);
        }
        appendRange(merged, FormatRange{start, cuts[cut + 1] - start, format});
    }
    // Replaced at the end, since the loop reads the old ranges through pointers.
    text.formats = merged;
}

// Walks the ranges in order and writes the gaps in the base format and the ranges in the base with
// their own format merged over it. Passing the base explicitly keeps a preceding style from
// running on into plain text.
void InlineMarkdown::insert(QTextCursor& cursor, const Text& text, const QTextCharFormat& base)
{
    qsizetype position = 0;
    const auto write = [&](qsizetype end, const QTextCharFormat& format) {
        if (end > position) {
            cursor.insertText(text.plain.mid(position, end - position), format);
            position = end;
        }
    };
    for (const FormatRange& range : text.formats) {
        write(range.start, base);
        QTextCharFormat format = base;
        format.merge(range.format);
        write(range.start + range.length, format);
    }
    write(text.plain.size(), base);
}

// The end of a range is exclusive, so the position just after a link's last character is no longer
// on it. The result is empty where there is no link.
QString InlineMarkdown::linkAt(const Text& text, qsizetype position)
{
    for (const FormatRange& range : text.formats) {
        if (position >= range.start && position < range.start + range.length) {
            return range.format.anchorHref();
        }
    }
    return {};
}

// A relative address fails because it has no scheme, and a web scheme without a host fails as
// well.
bool InlineMarkdown::isFollowable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// Returns the opener that was set before, so a caller can put it back. With an empty one in place,
// open() does nothing and returns false.
InlineMarkdown::Opener InlineMarkdown::setOpener(Opener opener)
{
    return std::exchange(currentOpener(), std::move(opener));
}

// Checks the address again, as the string need not come from parse(). True means the opener was
// called, not that it managed to show the page.
bool InlineMarkdown::open(const QString& href)
{
    const QUrl url(href, QUrl::StrictMode);
    if (!isFollowable(url) || !currentOpener()) {
        return false;
    }
    currentOpener()(url);
    return true;
}

} // namespace jg
