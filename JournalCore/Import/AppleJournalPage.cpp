#include "JournalCore/Import/AppleJournalPage.h"

#include "JournalCore/Import/ImportText.h"
#include "JournalCore/Support/PercentEncoding.h"

#include <algorithm>
#include <QHash>
#include <QSet>
#include <string>
#include <string_view>
#include <unicode/uchar.h>
#include <vector>

namespace jg::AppleJournalImporter {

namespace {

using Scalars = std::u32string;
using ScalarView = std::u32string_view;

bool isWhitespace(char32_t c)
{
    return u_isUWhiteSpace(UChar32(c));
}

bool isAlphabetic(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}

// Every white-space character lies in the Basic Multilingual Plane.
QStringList splitAtWhitespace(const QString& text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isWhitespace(text[i].unicode())) {
            if (i > start) {
                pieces.append(text.sliced(start, i - start));
            }
            start = i + 1;
        }
    }
    return pieces;
}

Scalars scalarsOf(const QString& text)
{
    return text.toStdU32String();
}

QString textOf(ScalarView scalars)
{
    return QString::fromUcs4(scalars.data(), qsizetype(scalars.size()));
}

// MARK: - Fixed tables

const QSet<QString>& voidElements()
{
    static const QSet<QString> names{"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                     "input", "link", "meta", "param", "source", "track", "wbr"};
    return names;
}

const QSet<QString>& blockElements()
{
    static const QSet<QString> names{"p",      "div",        "li",         "h1",   "h2", "h3",      "h4",
                                     "h5",     "h6",         "blockquote", "ul",   "ol", "section", "article",
                                     "header", "footer",     "table",      "tr",   "td", "th",      "pre",
                                     "figure", "figcaption", "body",       "main", "dd", "dt"};
    return names;
}

bool isRawTextElement(const QString& name)
{
    return name == u"script" || name == u"style" || name == u"title" || name == u"textarea";
}

bool isHeadingElement(const QString& name)
{
    return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

bool isPhotoAssetType(const QString& type)
{
    return type == u"photo" || type == u"livePhoto" || type == u"livephoto" || type == u"image";
}

struct NamedEntity {
    const char32_t* name;
    char32_t text;
};
constexpr NamedEntity namedEntities[] = {
    {U"amp", U'&'},         {U"lt", U'<'},          {U"gt", U'>'},          {U"quot", U'"'},
    {U"apos", U'\''},       {U"nbsp", U'\u00A0'},   {U"rsquo", U'\u2019'},  {U"lsquo", U'\u2018'},
    {U"rdquo", U'\u201D'},  {U"ldquo", U'\u201C'},  {U"hellip", U'\u2026'}, {U"mdash", U'\u2014'},
    {U"ndash", U'\u2013'},  {U"middot", U'\u00B7'}, {U"deg", U'\u00B0'},    {U"bull", U'\u2022'},
    {U"copy", U'\u00A9'},   {U"eacute", U'\u00E9'}, {U"egrave", U'\u00E8'}, {U"aacute", U'\u00E1'},
    {U"agrave", U'\u00E0'}, {U"uuml", U'\u00FC'},   {U"ouml", U'\u00F6'},   {U"auml", U'\u00E4'},
    {U"ccedil", U'\u00E7'},
};

std::optional<char32_t> namedEntity(ScalarView name)
{
    for (const NamedEntity& entity : namedEntities) {
        if (name == entity.name) {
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
std::optional<quint32> unsignedNumber(ScalarView digits, int radix)
{
    if (digits.empty()) {
        return std::nullopt;
    }
    quint64 value = 0;
    for (const char32_t c : digits) {
        int digit = -1;
        if (c >= U'0' && c <= U'9') {
            digit = int(c - U'0');
        } else if (radix == 16 && c >= U'a' && c <= U'f') {
            digit = int(c - U'a') + 10;
        } else if (radix == 16 && c >= U'A' && c <= U'F') {
            digit = int(c - U'A') + 10;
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

std::optional<char32_t> entityValue(ScalarView name)
{
    if (name.size() >= 1 && name[0] == U'#') {
        const bool hex = name.size() >= 2 && (name[1] == U'x' || name[1] == U'X');
        const std::optional<quint32> number =
            hex ? unsignedNumber(name.substr(2), 16) : unsignedNumber(name.substr(1), 10);
        if (!number || *number > 0x10FFFF || (*number >= 0xD800 && *number <= 0xDFFF)) {
            return std::nullopt;
        }
        return char32_t(*number);
    }
    return namedEntity(name);
}

Scalars decodedEntities(ScalarView text)
{
    if (text.find(U'&') == ScalarView::npos) {
        return Scalars(text);
    }
    Scalars decoded;
    decoded.reserve(text.size());
    constexpr size_t window = 12;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'&') {
            const size_t end = std::min(text.size(), i + window);
            const size_t semicolon = text.substr(i, end - i).find(U';');
            if (semicolon != ScalarView::npos) {
                if (const std::optional<char32_t> value = entityValue(text.substr(i + 1, semicolon - 1))) {
                    decoded.push_back(*value);
                    i += semicolon;
                    continue;
                }
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

Scalars collapsedWhitespace(ScalarView text)
{
    Scalars collapsed;
    collapsed.reserve(text.size());
    bool inRun = false;
    for (const char32_t c : text) {
        if (c == U'\u00A0') {
            collapsed.push_back(U' ');
            inRun = false;
        } else if (isWhitespace(c)) {
            if (!inRun) {
                collapsed.push_back(U' ');
            }
            inRun = true;
        } else {
            collapsed.push_back(c);
            inRun = false;
        }
    }
    return collapsed;
}

// MARK: - The scanner

enum class Region { none, head, header, title, prompt, asset };

struct Frame {
    QString name;
    QStringList classes;
    QString id;
    Region region = Region::none;
    bool inBodyText = false;
    std::optional<QString> assetType;
    QString assetID;
};

struct Tag {
    QString name;
    // Name to value; the first of a repeated name holds.
    QHash<QString, QString> attributes;
    bool selfClosing = false;
    // Where scanning goes on.
    size_t end = 0;
};

class Scanner {
public:
    explicit Scanner(Scalars text) : m_text(std::move(text)) {}

    Page run();

private:
    char32_t at(size_t position) const { return m_text[position]; }
    size_t size() const { return m_text.size(); }

    size_t skipMarkup(size_t position);
    Tag readTag(size_t nameStart) const;
    size_t rawTextEnd(const QString& name, size_t from);

    void handleText();
    void handleStart(const Tag& tag);
    void handleEnd(const QString& name);
    void flushParagraph();
    void countUnsupported(const QString& assetType, const QString& id);
    void push(Frame frame);
    void popTo(size_t index);

    const Frame* innermost() const { return m_stack.empty() ? nullptr : &m_stack.back(); }
    Region innermostRegion() const { return m_stack.empty() ? Region::none : m_stack.back().region; }

    Scalars m_text;
    Page m_page;
    Scalars m_pending;
    std::vector<Frame> m_stack;
    // Open elements by name, so that an end tag with no open element, or a
    // test for an open "li", costs nothing however deep the stack is.
    QHash<QString, qsizetype> m_openByName;
    QString m_paragraph;
    bool m_paragraphIsHeading = false;
    bool m_paragraphInBodyText = false;
    bool m_paragraphIsListItem = false;
    QString m_titleText;
    QString m_promptText;
    QSet<QString> m_listedImages;
    QSet<QString> m_countedAssets;
    // Where a search for a comment's or declaration's end already failed:
    // no later search from there on can succeed, so none is repeated.
    size_t m_noCommentEndFrom = std::u32string::npos;
    size_t m_noMarkupEndFrom = std::u32string::npos;
};

bool startsWithAt(ScalarView text, size_t position, ScalarView prefix)
{
    return text.substr(position, prefix.size()) == prefix;
}

// Comments, the document type and processing instructions yield nothing.
// One whose end is missing loses only its opening marker: the rest of the
// page is still read, rather than dropped without a word.
size_t Scanner::skipMarkup(size_t position)
{
    const ScalarView text(m_text);
    const auto skipTo = [&text](ScalarView closing, size_t from, size_t& missingFrom) {
        const size_t close = from >= missingFrom ? ScalarView::npos : text.find(closing, from);
        if (close == ScalarView::npos) {
            missingFrom = std::min(missingFrom, from);
            return from;
        }
        return close + closing.size();
    };
    if (startsWithAt(text, position, U"<!--")) {
        return skipTo(U"-->", position + 4, m_noCommentEndFrom);
    }
    return skipTo(U">", position + 2, m_noMarkupEndFrom);
}

Tag Scanner::readTag(size_t nameStart) const
{
    Tag tag;
    size_t position = nameStart;
    while (position < size() &&
           (isAlphabetic(at(position)) || (at(position) >= U'0' && at(position) <= U'9') ||
            at(position) == U':' || at(position) == U'-')) {
        ++position;
    }
    const ScalarView text(m_text);
    tag.name = textOf(text.substr(nameStart, position - nameStart)).toLower();
    const auto skipWhitespace = [&] {
        while (position < size() && isWhitespace(at(position))) {
            ++position;
        }
    };
    while (position < size() && at(position) != U'>') {
        skipWhitespace();
        if (position >= size() || at(position) == U'>') {
            break;
        }
        if (at(position) == U'/') {
            tag.selfClosing = true;
            ++position;
            continue;
        }
        const size_t attributeStart = position;
        while (position < size() && !isWhitespace(at(position)) && at(position) != U'=' &&
               at(position) != U'>' &&
               !(at(position) == U'/' && position + 1 < size() && at(position + 1) == U'>')) {
            ++position;
        }
        const QString name = textOf(text.substr(attributeStart, position - attributeStart)).toLower();
        skipWhitespace();
        Scalars value;
        if (position < size() && at(position) == U'=') {
            ++position;
            skipWhitespace();
            if (position < size() && (at(position) == U'"' || at(position) == U'\'')) {
                const char32_t quote = at(position);
                const size_t valueStart = position + 1;
                const size_t close = text.find(quote, valueStart);
                const size_t valueEnd = close == ScalarView::npos ? size() : close;
                value = text.substr(valueStart, valueEnd - valueStart);
                position = close == ScalarView::npos ? size() : close + 1;
            } else {
                const size_t valueStart = position;
                while (position < size() && !isWhitespace(at(position)) && at(position) != U'>') {
                    ++position;
                }
                value = text.substr(valueStart, position - valueStart);
            }
        }
        tag.selfClosing = false;
        if (!name.isEmpty() && !tag.attributes.contains(name)) {
            tag.attributes.insert(name, textOf(decodedEntities(value)));
        }
    }
    // A tag cut off by the end of the page counts as closed there.
    tag.end = position < size() ? position + 1 : size();
    return tag;
}

// Where the content of a raw-text element ends: the first "</" and its name
// in any letter case, or the end of the page.
size_t Scanner::rawTextEnd(const QString& name, size_t from)
{
    const Scalars closing = U"</" + scalarsOf(name);
    for (size_t position = from; position + closing.size() <= size(); ++position) {
        if (at(position) != U'<') {
            continue;
        }
        bool matches = true;
        for (size_t k = 1; k < closing.size() && matches; ++k) {
            matches = char32_t(u_tolower(UChar32(at(position + k)))) == closing[k];
        }
        if (matches) {
            return position;
        }
    }
    return size();
}

Page Scanner::run()
{
    size_t position = 0;
    while (position < size()) {
        if (at(position) == U'<' && position + 1 < size()) {
            const char32_t next = at(position + 1);
            if (next == U'?' || next == U'!') {
                handleText();
                position = skipMarkup(position);
                continue;
            }
            const bool isEnd = next == U'/';
            const size_t nameStart = position + (isEnd ? 2 : 1);
            if (nameStart < size() && isAlphabetic(at(nameStart))) {
                handleText();
                const Tag tag = readTag(nameStart);
                position = tag.end;
                if (isEnd) {
                    handleEnd(tag.name);
                    continue;
                }
                handleStart(tag);
                if (isRawTextElement(tag.name) && !tag.selfClosing) {
                    const size_t contentEnd = rawTextEnd(tag.name, position);
                    if (tag.name == u"title") {
                        m_page.documentTitle = ImportText::trimmedBlanks(textOf(collapsedWhitespace(
                            decodedEntities(ScalarView(m_text).substr(position, contentEnd - position)))));
                    }
                    const size_t close = ScalarView(m_text).find(U'>', contentEnd);
                    position = close == ScalarView::npos ? size() : close + 1;
                    handleEnd(tag.name);
                }
                continue;
            }
        }
        m_pending.push_back(at(position));
        ++position;
    }
    handleText();
    flushParagraph();
    if (!m_page.title) {
        const QString title = ImportText::trimmedWhitespace(m_titleText);
        if (!title.isEmpty()) {
            m_page.title = title;
        }
    }
    m_page.header = ImportText::trimmedWhitespace(m_page.header);
    return std::move(m_page);
}

void Scanner::handleText()
{
    if (m_pending.empty()) {
        return;
    }
    const QString text = textOf(collapsedWhitespace(decodedEntities(m_pending)));
    m_pending.clear();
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
    case Region::head:
    case Region::asset:
        return;
    case Region::none:
        break;
    }
    if (text.isEmpty()) {
        return;
    }
    if (m_paragraph.isEmpty()) {
        if (text == u" ") {
            return;
        }
        m_paragraphInBodyText = innermost() && innermost()->inBodyText;
        m_paragraphIsHeading = std::any_of(m_stack.begin(), m_stack.end(),
                                           [](const Frame& frame) { return isHeadingElement(frame.name); });
        m_paragraphIsListItem = m_openByName.value(QStringLiteral("li")) > 0;
    }
    m_paragraph += text;
}

void Scanner::handleStart(const Tag& tag)
{
    const QString& name = tag.name;
    Frame frame;
    frame.name = name;
    if (const auto found = tag.attributes.constFind(QStringLiteral("class"));
        found != tag.attributes.cend()) {
        frame.classes = splitAtWhitespace(*found);
    }
    frame.id = tag.attributes.value(QStringLiteral("id"));
    if (const Frame* parent = innermost()) {
        frame.region = parent->region;
        frame.inBodyText = parent->inBodyText;
        frame.assetType = parent->assetType;
        frame.assetID = parent->assetID;
    }
    const bool outsideRegions = innermostRegion() == Region::none;
    if (outsideRegions && blockElements().contains(name)) {
        flushParagraph();
    }
    if (name == u"br") {
        if (outsideRegions && !m_paragraph.isEmpty()) {
            m_paragraph += u'\n';
        }
        return;
    }
    if (name == u"head") {
        frame.region = Region::head;
    }
    const auto hasClass = [&frame](const char* wanted) {
        return frame.classes.contains(QLatin1StringView(wanted));
    };
    if (hasClass("bodyText")) {
        frame.inBodyText = true;
    }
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
    const auto typed = std::find_if(frame.classes.cbegin(), frame.classes.cend(),
                                    [&](const QString& c) { return c.startsWith(assetPrefix); });
    if (typed != frame.classes.cend()) {
        frame.assetType = typed->sliced(assetPrefix.size());
        frame.assetID = frame.id;
    } else if (frame.region == Region::asset && !frame.id.isEmpty() && frame.assetID.isEmpty()) {
        frame.assetID = frame.id;
    }

    const auto referenceFor = [&frame](const QString& src) {
        return frame.assetID.isEmpty() ? fileReference(src) : frame.assetID;
    };
    if (name == u"img") {
        const QString src = ImportText::trimmedBlanks(tag.attributes.value(QStringLiteral("src")));
        const bool isIcon = std::any_of(frame.classes.cbegin(), frame.classes.cend(), [](const QString& c) {
            return c.startsWith(QLatin1StringView("media")) && c.endsWith(QLatin1StringView("Icon"));
        });
        if (!src.isEmpty() && !isIcon) {
            if (frame.assetType && !isPhotoAssetType(*frame.assetType)) {
                countUnsupported(*frame.assetType, frame.assetID);
            } else if (!src.startsWith(QLatin1StringView("data:")) &&
                       !src.startsWith(QLatin1StringView("http:")) &&
                       !src.startsWith(QLatin1StringView("https:")) && !m_listedImages.contains(src)) {
                m_listedImages.insert(src);
                m_page.images.append({src, referenceFor(src)});
            }
        }
    } else if (name == u"video") {
        countUnsupported(QStringLiteral("video"), frame.assetID.isEmpty()
                                                      ? tag.attributes.value(QStringLiteral("src"))
                                                      : frame.assetID);
    }
    const bool isRecording =
        name == u"audio" || (name == u"source" && m_openByName.value(QStringLiteral("audio")) > 0 &&
                             m_openByName.value(QStringLiteral("video")) == 0);
    if (isRecording) {
        const QString src = tag.attributes.value(QStringLiteral("src"));
        const bool listed = std::any_of(m_page.audio.cbegin(), m_page.audio.cend(),
                                        [&src](const Media& media) { return media.src == src; });
        if (!src.isEmpty() && !listed) {
            m_page.audio.append({src, referenceFor(src)});
        }
    }
    if (!voidElements().contains(name) && !tag.selfClosing) {
        push(std::move(frame));
    }
}

void Scanner::handleEnd(const QString& name)
{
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
    if (frame.region == Region::title && outer != Region::title && !m_page.title) {
        const QString title = ImportText::trimmedWhitespace(m_titleText);
        if (!title.isEmpty()) {
            m_page.title = title;
        }
    }
    if (frame.region == Region::prompt && outer != Region::prompt) {
        const QString prompt = ImportText::trimmedWhitespace(m_promptText);
        if (!prompt.isEmpty()) {
            m_page.prompt = m_page.prompt ? *m_page.prompt + u'\n' + prompt : prompt;
        }
        m_promptText.clear();
    }
    popTo(index);
}

void Scanner::flushParagraph()
{
    QStringList lines = m_paragraph.split(u'\n');
    for (QString& line : lines) {
        line = ImportText::trimmedBlanks(line);
    }
    QString text = ImportText::trimmedWhitespace(lines.join(u'\n'));
    if (!text.isEmpty()) {
        if (m_paragraphIsListItem) {
            text.prepend(QStringLiteral("- "));
        }
        m_page.allParagraphs.append(
            {text, m_paragraphIsHeading, m_paragraphInBodyText, m_paragraphIsListItem});
    }
    m_paragraph.clear();
    m_paragraphIsHeading = false;
    m_paragraphIsListItem = false;
}

// Elements of one grid item share its asset id and count once; assets
// without an id count one by one.
void Scanner::countUnsupported(const QString& assetType, const QString& id)
{
    const QString key = id.isEmpty() ? assetType + u'-' + QString::number(m_countedAssets.size()) : id;
    if (m_countedAssets.contains(key)) {
        return;
    }
    m_countedAssets.insert(key);
    m_page.unsupported[unsupportedName(assetType)] += 1;
}

void Scanner::push(Frame frame)
{
    m_openByName[frame.name] += 1;
    m_stack.push_back(std::move(frame));
}

void Scanner::popTo(size_t index)
{
    while (m_stack.size() > index) {
        m_openByName[m_stack.back().name] -= 1;
        m_stack.pop_back();
    }
}

} // namespace

// MARK: - Page

bool Page::looksLikeEntry() const
{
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
    return body.isEmpty() ? allParagraphs : body;
}

// MARK: - Functions

Page parsePage(const QString& text)
{
    return Scanner(scalarsOf(text)).run();
}

QString decodeEntities(const QString& text)
{
    return text.contains(u'&') ? textOf(decodedEntities(scalarsOf(text))) : text;
}

QString collapseWhitespace(const QString& text)
{
    return textOf(collapsedWhitespace(scalarsOf(text)));
}

QString fileReference(const QString& src)
{
    const QStringList parts = src.split(u'?', Qt::SkipEmptyParts);
    const QString path = parts.isEmpty() ? QString() : parts.first();
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    const QString last = components.isEmpty() ? path : components.last();
    return PercentEncoding::decoded(last).value_or(last);
}

} // namespace jg::AppleJournalImporter
