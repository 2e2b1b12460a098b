/*
 * Reads the HTML text of one page in a single forward pass and gathers its titles, header, prompt,
 * paragraphs, images, recordings and left-out items, without building a tree. The scanner's main
 * loop finds the markup, hands the text before each piece to the text handler and then opens or
 * closes elements on a stack. Each open element inherits its parent's region, which decides where
 * text goes. Text must be handled before the stack changes, and the start of pending text moved
 * past the markup after it. A passed limit leaves a refusal, which ends the loop and replaces the
 * page in the limited form of parsePage.
 */
#include "JournalCore/Import/AppleJournalPage.h"

#include "JournalCore/Import/ImportText.h"
#include "JournalCore/Support/PercentEncoding.h"

#include <algorithm>
#include <limits>
#include <QHash>
#include <QSet>
#include <unicode/uchar.h>
#include <vector>

namespace jg::AppleJournalImporter {

namespace {

// A page is scanned as the UTF-16 text it is, without a copy of it as
// scalars (which took four bytes for each byte of the page): every character
// markup is made of, and every white-space character, lies in the Basic
// Multilingual Plane, so only a tag name's letters need reading as whole
// scalars.

bool isWhitespace(char32_t c)
{
    // The Unicode property takes in the no-break space too, so a caller that must keep that
    // character has to test for it first.
    return u_isUWhiteSpace(UChar32(c));
}

bool isAlphabetic(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}

// The text with each surrogate that is not half of a pair as U+FFFD, as a
// reading of its scalars has it; the text itself, not a copy, when it has
// none, which is always so for a page decoded from UTF-8.
QString withWholeScalars(const QString& text)
{
    // This shares the characters of the argument; the writing index below makes the copy, at the
    // first surrogate that needs replacing.
    QString whole = text;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QChar c = whole.at(i);
        if (!c.isSurrogate()) {
            continue;
        }
        // A proper pair is stepped over as a whole, so its low half is not taken for a stray one
        // on the next turn.
        if (c.isHighSurrogate() && i + 1 < whole.size() && whole.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        whole[i] = QChar::ReplacementCharacter;
    }
    return whole;
}

QStringList splitAtWhitespace(const QString& text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the last character so that a piece ending with the text is
        // added too; the size test comes first and keeps that step from reading a character. "a
        // b" gives "a" at 1, nothing at 2, where start is also 2, and "b" at 4.
        if (i == text.size() || isWhitespace(text[i].unicode())) {
            if (i > start) {
                pieces.append(text.sliced(start, i - start));
            }
            start = i + 1;
        }
    }
    return pieces;
}

void appendScalar(QString& text, char32_t scalar)
{
    // A scalar above U+FFFF takes two units, high half first: U+1F600 becomes D83D DE00.
    if (QChar::requiresSurrogates(scalar)) {
        text.append(QChar(QChar::highSurrogate(scalar)));
        text.append(QChar(QChar::lowSurrogate(scalar)));
    } else {
        text.append(QChar(char16_t(scalar)));
    }
}

// MARK: - Fixed tables

const QSet<QString>& voidElements()
{
    // These have no end tag. handleStart does not push them, since they would stay open and the
    // rest of the page would count as nested in them.
    static const QSet<QString> names{"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                     "input", "link", "meta", "param", "source", "track", "wbr"};
    return names;
}

// Both the start and the end of one of these ends the paragraph being gathered. "br" is not among
// them, as it breaks a line within a paragraph.
const QSet<QString>& blockElements()
{
    static const QSet<QString> names{"p",      "div",        "li",         "h1",   "h2", "h3",      "h4",
                                     "h5",     "h6",         "blockquote", "ul",   "ol", "section", "article",
                                     "header", "footer",     "table",      "tr",   "td", "th",      "pre",
                                     "figure", "figcaption", "body",       "main", "dd", "dt"};
    return names;
}

// The content of these is passed over up to the end tag, so that a "<" inside a script does not
// open an element. Names are compared exactly, which relies on readTag having lowered them.
bool isRawTextElement(const QString& name)
{
    return name == u"script" || name == u"style" || name == u"title" || name == u"textarea";
}

// The size test keeps out "header", and the digit range keeps out "hr".
bool isHeadingElement(const QString& name)
{
    return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

// The comparison is exact, which is why both spellings of the live photo type are listed.
bool isPhotoAssetType(const QString& type)
{
    return type == u"photo" || type == u"livePhoto" || type == u"livephoto" || type == u"image";
}

// The name stands without "&" and ";". The value is a single UTF-16 unit, so a character beyond
// U+FFFF does not fit in this table.
struct NamedEntity {
    const char16_t* name;
    char16_t text;
};
// Names match in this letter case only. A longer name added here must still fit the window in
// decodedEntities, which leaves ten characters between "&" and ";".
constexpr NamedEntity namedEntities[] = {
    {u"amp", u'&'},         {u"lt", u'<'},          {u"gt", u'>'},          {u"quot", u'"'},
    {u"apos", u'\''},       {u"nbsp", u'\u00A0'},   {u"rsquo", u'\u2019'},  {u"lsquo", u'\u2018'},
    {u"rdquo", u'\u201D'},  {u"ldquo", u'\u201C'},  {u"hellip", u'\u2026'}, {u"mdash", u'\u2014'},
    {u"ndash", u'\u2013'},  {u"middot", u'\u00B7'}, {u"deg", u'\u00B0'},    {u"bull", u'\u2022'},
    {u"copy", u'\u00A9'},   {u"eacute", u'\u00E9'}, {u"egrave", u'\u00E8'}, {u"aacute", u'\u00E1'},
    {u"agrave", u'\u00E0'}, {u"uuml", u'\u00FC'},   {u"ouml", u'\u00F6'},   {u"auml", u'\u00E4'},
    {u"ccedil", u'\u00E7'},
};

std::optional<char32_t> namedEntity(QStringView name)
{
    for (const NamedEntity& entity : namedEntities) {
        if (name == QStringView(entity.name)) {
            return entity.text;
        }
    }
    return std::nullopt;
}

// The report name of an asset type the import leaves out.
QString unsupportedName(const QString& assetType)
{
    static const struct {
        std::initializer_list<const char*> types;
        const char* name;
    } rows[] = {
        {{"video"}, "video"},
        {{"multipinmap", "genericmap", "map", "workoutroute"}, "map"},
        {{"stateofmind"}, "mood"},
        {{"motionactivity", "workouticon", "workout"}, "activity"},
        {{"music", "podcast", "book"}, "media card"},
        {{"link"}, "link"},
        {{"contact"}, "contact"},
    };
    // The rows are written in lower case to match this, so a new type has to be added in lower
    // case as well: "multiPinMap" is found as "multipinmap" and reported as "map".
    const QString lowered = assetType.toLower();
    for (const auto& row : rows) {
        for (const char* type : row.types) {
            if (lowered == QLatin1StringView(type)) {
                return QString::fromLatin1(row.name);
            }
        }
    }
    return QStringLiteral("other item");
}

// A number of at most 32 bits in the digits of `radix`, nothing else.
std::optional<quint32> unsignedNumber(QStringView digits, int radix)
{
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    // The value is held in 64 bits and checked after every digit. It is at most 0xFFFFFFFF before
    // a step, so multiplying by 16 and adding 15 cannot overflow. "4294967296" is refused at its
    // last digit.
    quint64 value = 0;
    for (const QChar character : digits) {
        const char16_t c = character.unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = int(c - u'0');
        } else if (radix == 16 && c >= u'a' && c <= u'f') {
            digit = int(c - u'a') + 10;
        } else if (radix == 16 && c >= u'A' && c <= u'F') {
            digit = int(c - u'A') + 10;
        }
        if (digit < 0 || digit >= radix) {
            return std::nullopt;
        }
        value = value * quint64(radix) + quint64(digit);
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    return quint32(value);
}

// Takes the name without "&" and ";": "#8217" and "#x2019" both give U+2019, and a name without
// "#" is looked up in the table. A bare "#" or "#x" leaves no digits and gives nothing.
std::optional<char32_t> entityValue(QStringView name)
{
    if (name.size() >= 1 && name[0] == u'#') {
        const bool hex = name.size() >= 2 && (name[1] == u'x' || name[1] == u'X');
        const std::optional<quint32> number =
            hex ? unsignedNumber(name.sliced(2), 16) : unsignedNumber(name.sliced(1), 10);
        // Surrogate values and values past U+10FFFF are not scalars; refusing them keeps
        // appendScalar from putting half a pair into the text.
        if (!number || *number > 0x10FFFF || (*number >= 0xD800 && *number <= 0xDFFF)) {
            return std::nullopt;
        }
        return char32_t(*number);
    }
    return namedEntity(name);
}

// An entity's name is ASCII, so its window of 12 characters holds the same
// ";" whether characters are counted as scalars or as UTF-16 units: a name
// with a character beyond ASCII decodes to nothing either way.
QString decodedEntities(QStringView text)
{
    qsizetype ampersand = text.indexOf(u'&');
    if (ampersand < 0) {
        return text.toString();
    }
    QString decoded;
    decoded.reserve(text.size());
    // The window counts the "&" and the ";" themselves. It also bounds the work for an ampersand
    // with no semicolon near it.
    constexpr qsizetype window = 12;
    qsizetype copied = 0;
    while (ampersand >= 0) {
        const qsizetype end = std::min(text.size(), ampersand + window);
        const qsizetype semicolon = text.sliced(ampersand, end - ampersand).indexOf(u';');
        if (semicolon >= 0) {
            // The semicolon's place is relative to the ampersand. In "a &amp; b" the ampersand is
            // at 2 and the semicolon at 4, so the name is the three characters from 3, and copying
            // goes on from 7.
            if (const std::optional<char32_t> value =
                    entityValue(text.sliced(ampersand + 1, semicolon - 1))) {
                decoded.append(text.sliced(copied, ampersand - copied));
                appendScalar(decoded, *value);
                copied = ampersand + semicolon + 1;
                // The search goes on after the entity and never in the decoded output, so
                // "&amp;lt;" becomes "&lt;" and is not decoded a second time.
                ampersand = text.indexOf(u'&', copied);
                continue;
            }
        }
        // An ampersand that begins no known entity stays in the stretch not yet copied and so
        // comes out as written.
        ampersand = text.indexOf(u'&', ampersand + 1);
    }
    decoded.append(text.sliced(copied));
    return decoded;
}

// A run of white space becomes one space, but nothing is trimmed: a space at either end may
// separate this piece from its neighbour across a tag. Line breaks of the source become spaces
// too, so a line break in a paragraph comes from "br" alone.
QString collapsedWhitespace(QStringView text)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        // This must come before the white-space test, which is also true for a no-break space.
        // Each one yields its own space and ends the run, so two in a row give two spaces.
        if (c == u'\u00A0') {
            collapsed.append(u' ');
            inRun = false;
        } else if (isWhitespace(c.unicode())) {
            if (!inRun) {
                collapsed.append(u' ');
            }
            inRun = true;
        } else {
            collapsed.append(c);
            inRun = false;
        }
    }
    return collapsed;
}

// MARK: - The scanner

enum class Region { none, head, header, title, prompt, asset };

// One open element: what the elements inside it inherit. Its classes and id
// are read when it opens and not kept.
struct Frame {
    QString name;
    Region region = Region::none;
    // Kept apart from the region, so that text can be marked as body text while its region stays
    // none.
    bool inBodyText = false;
    std::optional<QString> assetType;
    // Inherited like the region, so that an image deep inside a grid item still finds the id of
    // that item.
    QString assetID;
};

// Start and end tags are both read into this; run uses only the name and the end of an end tag.
// Names of tags and attributes are in lower case.
struct Tag {
    QString name;
    // Name to value; the first of a repeated name holds.
    QHash<QString, QString> attributes;
    bool selfClosing = false;
    // Where scanning goes on.
    qsizetype end = 0;
};

class Scanner {
public:
    // The view looks into the scanner's own text, so the text must stay declared before the view:
    // members are initialised in the order of their declaration.
    Scanner(const QString& text, qsizetype maxParts)
        : m_text(withWholeScalars(text)), m_view(m_text), m_maxParts(maxParts)
    {
    }

    // To be called once for each scanner: it moves the page out and does not reset the stack or
    // the sets.
    Page run();
    // Why reading stopped before the end; empty when it did not.
    const QString& refusal() const { return m_refusal; }

private:
    // There is no range check here; callers compare the position with size() first.
    char16_t at(qsizetype position) const { return m_view[position].unicode(); }
    qsizetype size() const { return m_view.size(); }
    // The scalar at `position`, and how many units it takes.
    char32_t scalarAt(qsizetype position, qsizetype& length) const;
    bool startsName(qsizetype position) const;

    qsizetype skipMarkup(qsizetype position);
    Tag readTag(qsizetype nameStart) const;
    qsizetype rawTextEnd(const QString& name, qsizetype from) const;

    void handleText(qsizetype end);
    void handleStart(const Tag& tag);
    void handleEnd(const QString& name);
    void flushParagraph();
    void countUnsupported(const QString& assetType, const QString& id);
    void push(Frame frame);
    void popTo(size_t index);
    // Records the refusal if the count is past the limit. It does not stop anything itself; the
    // loop in run tests the refusal before its next step.
    void limit(qsizetype count, const char* refusal);

    const Frame* innermost() const { return m_stack.empty() ? nullptr : &m_stack.back(); }
    Region innermostRegion() const { return m_stack.empty() ? Region::none : m_stack.back().region; }

    const QString m_text;
    const QStringView m_view;
    // Applied separately to the paragraphs, to the depth of open elements, and to images,
    // recordings and left-out items taken together.
    const qsizetype m_maxParts;
    QString m_refusal;
    Page m_page;
    // Where the text not yet handed to handleText begins.
    qsizetype m_pendingStart = 0;
    std::vector<Frame> m_stack;
    // Open elements by name, so that an end tag with no open element, or a
    // test for an open "li", costs nothing however deep the stack is.
    QHash<QString, qsizetype> m_openByName;
    // Counts the open "h1" to "h6", so that text in a "span" within a heading is still known as
    // heading text without a walk up the stack.
    qsizetype m_openHeadings = 0;
    // The paragraph being gathered. The three flags after it are set when its first text arrives
    // and hold until it is flushed.
    QString m_paragraph;
    bool m_paragraphIsHeading = false;
    bool m_paragraphInBodyText = false;
    bool m_paragraphIsListItem = false;
    // Grows over all title regions and is not cleared, whereas the prompt text is cleared after
    // each prompt region.
    QString m_titleText;
    QString m_promptText;
    // Holds the sources as the page writes them, so an image shown twice is listed once.
    QSet<QString> m_listedImages;
    QSet<QString> m_listedRecordings;
    // Holds the asset ids, or made-up keys for assets without one, that were already counted as
    // left out.
    QSet<QString> m_countedAssets;
    // Where a search for a comment's or declaration's end already failed:
    // no later search from there on can succeed, so none is repeated.
    qsizetype m_noCommentEndFrom = std::numeric_limits<qsizetype>::max();
    qsizetype m_noMarkupEndFrom = std::numeric_limits<qsizetype>::max();
};

char32_t Scanner::scalarAt(qsizetype position, qsizetype& length) const
{
    const QChar unit = m_view[position];
    if (unit.isHighSurrogate() && position + 1 < size() && m_view[position + 1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(unit, m_view[position + 1]);
    }
    length = 1;
    return unit.unicode();
}

// Tells a tag from a plain "<": in "a < b" a space follows, so the sign stays in the text. A
// position at the end of the page is allowed and gives false.
bool Scanner::startsName(qsizetype position) const
{
    qsizetype length = 1;
    return position < size() && isAlphabetic(scalarAt(position, length));
}

// Comments, the document type and processing instructions yield nothing.
// One whose end is missing loses only its opening marker: the rest of the
// page is still read, rather than dropped without a word.
qsizetype Scanner::skipMarkup(qsizetype position)
{
    const auto skipTo = [this](QStringView closing, qsizetype from, qsizetype& missingFrom) {
        // Without this memory a page full of unclosed "<!--" would be searched to its end for
        // every one of them, at a cost growing with the square of its size.
        const qsizetype close = from >= missingFrom ? -1 : m_view.indexOf(closing, from);
        if (close < 0) {
            missingFrom = std::min(missingFrom, from);
            return from;
        }
        return close + closing.size();
    };
    // Comments are tested first, as they also begin with "<!" and may hold a ">" that must not end
    // them.
    if (m_view.sliced(position).startsWith(u"<!--")) {
        return skipTo(u"-->", position + 4, m_noCommentEndFrom);
    }
    return skipTo(u">", position + 2, m_noMarkupEndFrom);
}

Tag Scanner::readTag(qsizetype nameStart) const
{
    Tag tag;
    qsizetype position = nameStart;
    while (position < size()) {
        qsizetype length = 1;
        const char32_t c = scalarAt(position, length);
        if (!isAlphabetic(c) && !(c >= U'0' && c <= U'9') && c != U':' && c != U'-') {
            break;
        }
        position += length;
    }
    // Lowered once here, so that the tables, the open-element counts and the end-tag match can all
    // compare exactly.
    tag.name = m_view.sliced(nameStart, position - nameStart).toString().toLower();
    const auto skipWhitespace = [&] {
        while (position < size() && isWhitespace(at(position))) {
            ++position;
        }
    };
    // Each turn ends the tag or consumes at least one character, even at a stray "=" or quote, so
    // the loop cannot stand still.
    while (position < size() && at(position) != u'>') {
        skipWhitespace();
        if (position >= size() || at(position) == u'>') {
            break;
        }
        if (at(position) == u'/') {
            tag.selfClosing = true;
            ++position;
            continue;
        }
        const qsizetype attributeStart = position;
        // A "/" ends the name only right before ">", as in "<img alt/>"; elsewhere it is part of
        // the name.
        while (position < size() && !isWhitespace(at(position)) && at(position) != u'=' &&
               at(position) != u'>' &&
               !(at(position) == u'/' && position + 1 < size() && at(position + 1) == u'>')) {
            ++position;
        }
        const QString name = m_view.sliced(attributeStart, position - attributeStart).toString().toLower();
        skipWhitespace();
        QStringView value;
        if (position < size() && at(position) == u'=') {
            ++position;
            skipWhitespace();
            if (position < size() && (at(position) == u'"' || at(position) == u'\'')) {
                const QChar quote = m_view[position];
                const qsizetype valueStart = position + 1;
                const qsizetype close = m_view.indexOf(quote, valueStart);
                // A ">" inside quotes does not end the tag. When the closing quote is missing, the
                // value runs to the end of the page.
                const qsizetype valueEnd = close < 0 ? size() : close;
                value = m_view.sliced(valueStart, valueEnd - valueStart);
                position = close < 0 ? size() : close + 1;
            } else {
                const qsizetype valueStart = position;
                // An unquoted value takes in a slash before ">", so "<a href=x/>" has the value
                // "x/" and is not self-closing.
                while (position < size() && !isWhitespace(at(position)) && at(position) != u'>') {
                    ++position;
                }
                value = m_view.sliced(valueStart, position - valueStart);
            }
        }
        // A slash counts only if no attribute follows it: "<a / b>" is not self-closing.
        tag.selfClosing = false;
        // The name is empty when a "=" stands where a name should begin; that value is dropped.
        if (!name.isEmpty() && !tag.attributes.contains(name)) {
            tag.attributes.insert(name, decodedEntities(value));
        }
    }
    // A tag cut off by the end of the page counts as closed there.
    tag.end = position < size() ? position + 1 : size();
    return tag;
}

// Where the content of a raw-text element ends: the first "</" and its name
// in any letter case, or the end of the page.
qsizetype Scanner::rawTextEnd(const QString& name, qsizetype from) const
{
    const QString closing = QStringLiteral("</") + name;
    // The bound leaves room for the whole closing text, so the reads at position + k stay inside
    // the page. The inner loop starts at 1 because "<" has just been matched.
    for (qsizetype position = from; position + closing.size() <= size(); ++position) {
        if (at(position) != u'<') {
            continue;
        }
        bool matches = true;
        for (qsizetype k = 1; k < closing.size() && matches; ++k) {
            matches = char32_t(u_tolower(UChar32(at(position + k)))) == closing[k].unicode();
        }
        if (matches) {
            return position;
        }
    }
    return size();
}

Page Scanner::run()
{
    qsizetype position = 0;
    while (position < size() && m_refusal.isEmpty()) {
        // A "<" that is the last character has nothing after it to make it markup and is read as
        // text.
        if (at(position) == u'<' && position + 1 < size()) {
            const char16_t next = at(position + 1);
            if (next == u'?' || next == u'!') {
                // The text before the markup is handled first. Setting the pending start past the
                // markup then keeps the markup itself out of the next text.
                handleText(position);
                position = skipMarkup(position);
                m_pendingStart = position;
                continue;
            }
            const bool isEnd = next == u'/';
            const qsizetype nameStart = position + (isEnd ? 2 : 1);
            if (startsName(nameStart)) {
                // This has to precede handleStart and handleEnd, because the text belongs to the
                // region that was innermost before this tag.
                handleText(position);
                const Tag tag = readTag(nameStart);
                position = tag.end;
                if (isEnd) {
                    handleEnd(tag.name);
                } else {
                    handleStart(tag);
                    if (isRawTextElement(tag.name) && !tag.selfClosing) {
                        const qsizetype contentEnd = rawTextEnd(tag.name, position);
                        // Of the raw-text elements only the title's content is kept, and a later
                        // title element replaces an earlier one. The others are skipped, as the
                        // pending start moves past them.
                        if (tag.name == u"title") {
                            m_page.documentTitle = ImportText::trimmedBlanks(collapsedWhitespace(
                                decodedEntities(m_view.sliced(position, contentEnd - position))));
                        }
                        // Passes the end tag without reading it as a tag; handleEnd is therefore
                        // called here to close the frame that handleStart pushed.
                        const qsizetype close = m_view.indexOf(u'>', contentEnd);
                        position = close < 0 ? size() : close + 1;
                        handleEnd(tag.name);
                    }
                }
                m_pendingStart = position;
                continue;
            }
        }
        ++position;
    }
    handleText(position);
    flushParagraph();
    // Covers a title region whose own end tag never came, for instance one closed along with an
    // outer element; handleEnd stores a title only at the end of the title element.
    if (!m_page.title) {
        const QString title = ImportText::trimmedWhitespace(m_titleText);
        if (!title.isEmpty()) {
            m_page.title = title;
        }
    }
    m_page.header = ImportText::trimmedWhitespace(m_page.header);
    return std::move(m_page);
}

void Scanner::handleText(qsizetype end)
{
    if (end <= m_pendingStart) {
        return;
    }
    // Entities are decoded before white space is collapsed, so a space or line break written as an
    // entity is treated like a plain one.
    const QString text =
        collapsedWhitespace(decodedEntities(m_view.sliced(m_pendingStart, end - m_pendingStart)));
    m_pendingStart = end;
    switch (innermostRegion()) {
    case Region::title:
        m_titleText += text;
        return;
    case Region::prompt:
        m_promptText += text;
        return;
    case Region::header:
        m_page.header += text;
        return;
    // Text in the page's head and in the asset grid is dropped and does not become a paragraph.
    case Region::head:
    case Region::asset:
        return;
    case Region::none:
        break;
    }
    if (text.isEmpty()) {
        return;
    }
    // White space between two block tags does not begin a paragraph. Once there is text, a lone
    // space is kept, as in "<b>one</b> <i>two</i>", where it separates the words.
    if (m_paragraph.isEmpty()) {
        if (text == u" ") {
            return;
        }
        m_paragraphInBodyText = innermost() && innermost()->inBodyText;
        m_paragraphIsHeading = m_openHeadings > 0;
        m_paragraphIsListItem = m_openByName.value(QStringLiteral("li")) > 0;
    }
    m_paragraph += text;
}

// The frame first inherits from the parent and is then changed by the element's own classes. The
// media checks that follow use the finished frame, and the push comes last.
void Scanner::handleStart(const Tag& tag)
{
    const QString& name = tag.name;
    Frame frame;
    frame.name = name;
    QStringList classes;
    if (const auto found = tag.attributes.constFind(QStringLiteral("class"));
        found != tag.attributes.cend()) {
        classes = splitAtWhitespace(*found);
    }
    const QString id = tag.attributes.value(QStringLiteral("id"));
    if (const Frame* parent = innermost()) {
        frame.region = parent->region;
        frame.inBodyText = parent->inBodyText;
        frame.assetType = parent->assetType;
        frame.assetID = parent->assetID;
    }
    // This is the parent's region, not the new element's: an element that opens a title region
    // still ends the paragraph before it if it is a block.
    const bool outsideRegions = innermostRegion() == Region::none;
    if (outsideRegions && blockElements().contains(name)) {
        flushParagraph();
    }
    if (name == u"br") {
        // A "br" before any text of the paragraph adds nothing. It returns here and is not pushed.
        if (outsideRegions && !m_paragraph.isEmpty()) {
            m_paragraph += u'\n';
        }
        return;
    }
    if (name == u"head") {
        frame.region = Region::head;
    }
    const auto hasClass = [&classes](const char* wanted) {
        return classes.contains(QLatin1StringView(wanted));
    };
    if (hasClass("bodyText")) {
        frame.inBodyText = true;
    }
    // Head, header, title and prompt hold for everything inside them, whatever its classes. The
    // asset region can be replaced, so a title inside a grid item is still found. With several of
    // these classes on one element, the first in this chain wins.
    if (frame.region == Region::none || frame.region == Region::asset) {
        if (hasClass("pageHeader")) {
            frame.region = Region::header;
        } else if (hasClass("title")) {
            frame.region = Region::title;
        } else if (hasClass("reflectionPrompt")) {
            frame.region = Region::prompt;
        } else if (hasClass("assetGrid") || hasClass("gridItem")) {
            frame.region = Region::asset;
        }
    }
    const QLatin1StringView assetPrefix("assetType_");
    const auto typed = std::find_if(classes.cbegin(), classes.cend(),
                                    [&](const QString& c) { return c.startsWith(assetPrefix); });
    if (typed != classes.cend()) {
        // "assetType_photo" gives "photo". The element's own id replaces the inherited one even
        // when it is empty, so a new asset does not pass under the id of the one around it.
        frame.assetType = typed->sliced(assetPrefix.size());
        frame.assetID = id;
    } else if (frame.region == Region::asset && !id.isEmpty() && frame.assetID.isEmpty()) {
        frame.assetID = id;
    }

    // The asset id is preferred as the reference; the file name from the source stands in when
    // there is none.
    const auto referenceFor = [&frame](const QString& src) {
        return frame.assetID.isEmpty() ? fileReference(src) : frame.assetID;
    };
    if (name == u"img") {
        const QString src = ImportText::trimmedBlanks(tag.attributes.value(QStringLiteral("src")));
        // A class that begins with "media" and ends with "Icon" marks a symbol of the page; such
        // an image is neither listed nor counted.
        const bool isIcon = std::any_of(classes.cbegin(), classes.cend(), [](const QString& c) {
            return c.startsWith(QLatin1StringView("media")) && c.endsWith(QLatin1StringView("Icon"));
        });
        if (!src.isEmpty() && !isIcon) {
            // An image inside an asset of another type, such as the still of a video, counts as
            // that asset and is not listed. An image with no asset type is taken as a photo.
            if (frame.assetType && !isPhotoAssetType(*frame.assetType)) {
                countUnsupported(*frame.assetType, frame.assetID);
            } else if (!src.startsWith(QLatin1StringView("data:")) &&
                       !src.startsWith(QLatin1StringView("http:")) &&
                       !src.startsWith(QLatin1StringView("https:")) && !m_listedImages.contains(src)) {
                m_listedImages.insert(src);
                m_page.images.append({src, referenceFor(src)});
                limit(m_page.images.size() + m_page.audio.size() + m_countedAssets.size(),
                      "holds more than %1 attachments");
            }
        }
    } else if (name == u"video") {
        // With an asset id, this shares its key with an image of the same item, so the two count
        // once. Without one, the source serves as the key.
        countUnsupported(QStringLiteral("video"), frame.assetID.isEmpty()
                                                      ? tag.attributes.value(QStringLiteral("src"))
                                                      : frame.assetID);
    }
    // A "source" counts as a recording only inside an open "audio" with no "video" open around it.
    // The element itself is not yet on the stack, so an "audio" is recognised by its name.
    const bool isRecording =
        name == u"audio" || (name == u"source" && m_openByName.value(QStringLiteral("audio")) > 0 &&
                             m_openByName.value(QStringLiteral("video")) == 0);
    if (isRecording) {
        const QString src = tag.attributes.value(QStringLiteral("src"));
        // An "audio" and a "source" inside it that name the same file give one recording.
        if (!src.isEmpty() && !m_listedRecordings.contains(src)) {
            m_listedRecordings.insert(src);
            m_page.audio.append({src, referenceFor(src)});
            limit(m_page.images.size() + m_page.audio.size() + m_countedAssets.size(),
                  "holds more than %1 attachments");
        }
    }
    // Pushed last because the checks above read the stack and the counts as they were outside this
    // element.
    if (!voidElements().contains(name) && !tag.selfClosing) {
        push(std::move(frame));
    }
}

void Scanner::handleEnd(const QString& name)
{
    // An end tag with nothing to close is ignored. Past this test a frame of that name is certain
    // to exist, so the walk down the stack cannot run below zero.
    if (m_openByName.value(name) == 0) {
        return;
    }
    size_t index = m_stack.size() - 1;
    while (m_stack[index].name != name) {
        --index;
    }
    const Frame& frame = m_stack[index];
    const Region outer = index == 0 ? Region::none : m_stack[index - 1].region;
    if (frame.region == Region::none && blockElements().contains(name)) {
        flushParagraph();
    }
    // The title is stored when the outermost element of its region ends, not at the end of a
    // "span" within it. A blank title is passed over, so a later one can still be used.
    if (frame.region == Region::title && outer != Region::title && !m_page.title) {
        const QString title = ImportText::trimmedWhitespace(m_titleText);
        if (!title.isEmpty()) {
            m_page.title = title;
        }
    }
    // Several prompts are joined by line breaks. Clearing the text afterwards keeps one prompt
    // from being repeated in the next.
    if (frame.region == Region::prompt && outer != Region::prompt) {
        const QString prompt = ImportText::trimmedWhitespace(m_promptText);
        if (!prompt.isEmpty()) {
            m_page.prompt = m_page.prompt ? *m_page.prompt + u'\n' + prompt : prompt;
        }
        m_promptText.clear();
    }
    // Also closes whatever was left open inside: in "<div><p>a</div>" the "p" goes with the "div".
    // The frame reference taken above is not valid after this.
    popTo(index);
}

void Scanner::flushParagraph()
{
    if (m_paragraph.isEmpty()) {
        m_paragraphIsHeading = false;
        m_paragraphIsListItem = false;
        return;
    }
    // Each line is trimmed on its own, because the spaces around a "br" end up beside the line
    // break: "one <br> two" is gathered as "one ", a break and " two".
    QStringList lines = m_paragraph.split(u'\n');
    for (QString& line : lines) {
        line = ImportText::trimmedBlanks(line);
    }
    QString text = ImportText::trimmedWhitespace(lines.join(u'\n'));
    if (!text.isEmpty()) {
        if (m_paragraphIsListItem) {
            // The mark is put in front once, before the first line, and is part of the stored
            // text.
            text.prepend(QStringLiteral("- "));
        }
        m_page.allParagraphs.append(
            {text, m_paragraphIsHeading, m_paragraphInBodyText, m_paragraphIsListItem});
        limit(m_page.allParagraphs.size(), "holds more than %1 paragraphs");
    }
    m_paragraph.clear();
    m_paragraphIsHeading = false;
    m_paragraphIsListItem = false;
}

// Elements of one grid item share its asset id and count once; assets
// without an id count one by one.
void Scanner::countUnsupported(const QString& assetType, const QString& id)
{
    // The number of assets counted so far grows with each insertion, so two maps without an id get
    // the keys "map-0" and "map-1" when nothing was counted before.
    const QString key = id.isEmpty() ? assetType + u'-' + QString::number(m_countedAssets.size()) : id;
    if (m_countedAssets.contains(key)) {
        return;
    }
    m_countedAssets.insert(key);
    // Counted under the report name, so "music" and "podcast" both add to "media card".
    m_page.unsupported[unsupportedName(assetType)] += 1;
    limit(m_page.images.size() + m_page.audio.size() + m_countedAssets.size(),
          "holds more than %1 attachments");
}

void Scanner::push(Frame frame)
{
    // These counts must change together with the stack, here and in popTo; handleEnd relies on
    // them when it looks for a frame.
    m_openByName[frame.name] += 1;
    if (isHeadingElement(frame.name)) {
        ++m_openHeadings;
    }
    m_stack.push_back(std::move(frame));
    limit(qsizetype(m_stack.size()), "nests elements more than %1 deep");
}

void Scanner::popTo(size_t index)
{
    while (m_stack.size() > index) {
        // This refers into the frame on top, so the counts are lowered before the frame is
        // removed.
        const QString& name = m_stack.back().name;
        m_openByName[name] -= 1;
        if (isHeadingElement(name)) {
            --m_openHeadings;
        }
        m_stack.pop_back();
    }
}

// Each paragraph, attachment and open element costs far more memory than the
// markup that makes it (a paragraph of one letter is eight bytes of page), so
// a page past the limit is not read further.
void Scanner::limit(qsizetype count, const char* refusal)
{
    // A count equal to the limit is still accepted. The first refusal stays, even if another limit
    // is passed before the loop stops.
    if (count > m_maxParts && m_refusal.isEmpty()) {
        m_refusal = QString::fromLatin1(refusal).arg(m_maxParts);
    }
}

} // namespace

// MARK: - Page

bool Page::looksLikeEntry() const
{
    // The document title, the prompt and the left-out items do not count: a page with nothing but
    // those is not taken for an entry.
    return !ImportText::trimmedWhitespace(header).isEmpty() ||
           (title && !ImportText::trimmedWhitespace(*title).isEmpty()) || !allParagraphs.isEmpty() ||
           !images.isEmpty() || !audio.isEmpty();
}

QStringList Page::paragraphs() const
{
    QStringList texts;
    texts.reserve(allParagraphs.size());
    for (const Paragraph& paragraph : allParagraphs) {
        texts.append(paragraph.text);
    }
    return texts;
}

QList<Paragraph> Page::bodyParagraphs() const
{
    QList<Paragraph> body;
    std::copy_if(allParagraphs.cbegin(), allParagraphs.cend(), std::back_inserter(body),
                 [](const Paragraph& paragraph) { return paragraph.inBodyText; });
    // A page with no text marked as body text gives all its paragraphs, so the text is not lost
    // for want of the class.
    return body.isEmpty() ? allParagraphs : body;
}

// MARK: - Functions

Page parsePage(const QString& text)
{
    // No count can exceed the largest value of the type, so this form never refuses and the
    // refusal need not be looked at.
    return Scanner(text, std::numeric_limits<qsizetype>::max()).run();
}

LimitedPage parsePage(const QString& text, qsizetype maxParts)
{
    Scanner scanner(text, maxParts);
    Page page = scanner.run();
    // The refusal is known only after the run. A refused page is given up whole: the caller gets
    // either a page or a reason, not a part of the page.
    if (!scanner.refusal().isEmpty()) {
        return {std::nullopt, scanner.refusal()};
    }
    return {std::move(page), QString()};
}

QString decodeEntities(const QString& text)
{
    // Text without "&" comes back as it is, with any lone surrogate left in place; they are
    // replaced only on the way to decoding.
    return text.contains(u'&') ? decodedEntities(withWholeScalars(text)) : text;
}

QString collapseWhitespace(const QString& text)
{
    return collapsedWhitespace(withWholeScalars(text));
}

QString fileReference(const QString& src)
{
    const QStringList parts = src.split(u'?', Qt::SkipEmptyParts);
    const QString path = parts.isEmpty() ? QString() : parts.first();
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    const QString last = components.isEmpty() ? path : components.last();
    // The path is split before decoding, so an encoded slash does not cut the name.
    // "../Resources/A%20b.jpg?x=1" loses its query, then its folders, and gives "A b.jpg". A name
    // that cannot be decoded is used as written.
    return PercentEncoding::decoded(last).value_or(last);
}

} // namespace jg::AppleJournalImporter
