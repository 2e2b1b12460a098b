/*
 * Reads a reflection's text into headings, paragraphs and bullet lists and shows them in a text
 * document. The text is cut into lines, a reader gathers the lines into blocks, and rebuild writes
 * one document block for each heading, paragraph or list item, marked with its kind. Bullets are
 * not part of the document: painting asks for the laid-out runs and draws a dot beside those
 * marked as list items. The widget's height is fixed to that of its text, worked out again after
 * each rebuild and each resize.
 */
#include "JournalGlimm/Reflections/ReflectionText.h"

#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <array>
#include <cmath>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace jg {

namespace {

using Kind = ReflectionText::Block::Kind;

// Each marker ends in a space, so "-5 degrees" and "**bold** words" stay ordinary text.
constexpr std::array<QStringView, 4> bulletMarkers{u"- ", u"* ", u"\u2022 ", u"\u2013 "};

QStringView trimmedView(QStringView line)
{
    return TextUnits::trimmedSpacesAndTabs(line);
}

// Collects the blocks; a pending paragraph and a pending list never both
// hold something, since starting one ends the other.
class BlockReader {
public:
    // Takes one line at a time, in order. The lines "# Mood", "one", "two", "- a" leave the
    // heading "Mood" and the paragraph "one two" among the blocks, and "a" in the pending list.
    void read(QStringView line)
    {
        const QStringView trimmed = trimmedView(line);
        if (trimmed.isEmpty()) {
            flush();
        } else if (trimmed.front() == u'#') {
            flush();
            qsizetype marks = 0;
            while (marks < trimmed.size() && trimmed[marks] == u'#') {
                // The number of marks is not kept, so "# Mood" and "### Mood" give the same
                // heading. No space is needed after them either: "#Mood" is a heading too.
                ++marks;
            }
            m_blocks.append(ReflectionText::Block::heading(trimmedView(trimmed.mid(marks)).toString()));
        } else if (const std::optional<QString> item = ReflectionText::bulletText(trimmed)) {
            // A list may follow a paragraph without a blank line between them; the paragraph is
            // closed first to keep the order of the text.
            flushParagraph();
            m_items.append(*item);
        } else {
            // A line without a marker ends the list and starts a paragraph; it does not continue
            // the item above it.
            flushList();
            m_lines.append(trimmed.toString());
        }
    }

    // Call once, after the last line: a paragraph or list at the end of the text has no blank line
    // to close it.
    QList<ReflectionText::Block> finish()
    {
        flush();
        return m_blocks;
    }

private:
    void flush()
    {
        flushParagraph();
        flushList();
    }

    void flushParagraph()
    {
        if (!m_lines.isEmpty()) {
            // Lines wrapped in the source become one running paragraph, joined by single spaces.
            m_blocks.append(ReflectionText::Block::paragraph(m_lines.join(u' ')));
            m_lines.clear();
        }
    }

    void flushList()
    {
        if (!m_items.isEmpty()) {
            m_blocks.append(ReflectionText::Block::bullets(m_items));
            m_items.clear();
        }
    }

    QList<ReflectionText::Block> m_blocks;
    QStringList m_lines;
    QStringList m_items;
};

// Used both when the document is filled and when drawn() reports a run, so the two agree on the
// font.
QFont fontFor(Kind kind)
{
    if (kind == Kind::heading) {
        return Typography::systemFont(ReflectionText::headingSize, QFont::DemiBold,
                                      Typography::Design::serif);
    }
    return Typography::systemFont(ReflectionText::bodySize, QFont::Normal, Typography::Design::serif);
}

double lineSpacingFor(Kind kind)
{
    switch (kind) {
    case Kind::heading:
        return 0;
    case Kind::paragraph:
        return ReflectionText::paragraphLineSpacing;
    case Kind::bullets:
        return ReflectionText::bulletLineSpacing;
    }
    // Reached only by a value outside the enum.
    return 0;
}

// The text of every item starts past the indent, the dot and the gap.
double itemTextIndent()
{
    // 4 + 5 + 10 = 19 px.
    return ReflectionText::bulletIndent + ReflectionText::dotSide + ReflectionText::dotGap;
}

// Which kind of block a document block belongs to, kept on the block.
constexpr int kindProperty = QTextFormat::UserProperty + 1;

} // namespace

QStringList ReflectionText::lines(const QString& text)
{
    // CR LF has to become a single LF first. Cut at both characters, it would leave an empty line
    // between, and an empty line ends a paragraph.
    QString joined = text;
    joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList result;
    qsizetype start = 0;
    for (qsizetype index = 0; index < joined.size(); ++index) {
        if (TextUnits::isLineBreak(joined[index].unicode())) {
            result.append(joined.mid(start, index - start));
            start = index + 1;
        }
    }
    // The rest after the last break is kept even when empty: "a\nb\n" gives "a", "b" and "", and
    // an empty text gives one empty line. The reader takes such a line as a blank one.
    result.append(joined.mid(start));
    return result;
}

// Expects a line already trimmed, as the marker must be its very start. Trimming also means that a
// lone "- " arrives as "-", matches no marker and reads as a paragraph.
std::optional<QString> ReflectionText::bulletText(QStringView line)
{
    for (const QStringView marker : bulletMarkers) {
        if (line.startsWith(marker)) {
            return trimmedView(line.mid(marker.size())).toString();
        }
    }
    return std::nullopt;
}

QList<ReflectionText::Block> ReflectionText::blocks(const QString& text)
{
    BlockReader reader;
    for (const QString& line : lines(text)) {
        reader.read(line);
    }
    return reader.finish();
}

InlineMarkdown::Text ReflectionText::inlineText(const QString& markdown)
{
    return InlineMarkdown::parse(markdown);
}

ReflectionText::ReflectionText(const QString& text, QWidget* parent) : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Without this QTextBrowser would follow a link itself and try to load the target in place of
    // the reflection.
    setOpenLinks(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tells layouts to ask heightForWidth, since the height depends on how the text wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    // Links reach the opener only after a click, and only when followable.
    connect(this, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { InlineMarkdown::open(url.toString(QUrl::FullyEncoded)); });
    // Set before rebuild, which reads the text from here.
    m_text = text;
    rebuild();
}

void ReflectionText::setReflectionText(const QString& text)
{
    // A rebuild clears the document and with it the user's selection, so the same text leaves
    // everything alone.
    if (text == m_text) {
        return;
    }
    m_text = text;
    rebuild();
}

void ReflectionText::refreshColors()
{
    const bool dark = StyleEnvironment::isDark(this);
    const QColor& ink = Palette::ink().resolve(dark);
    const QColor& link = Palette::accentText().resolve(dark);
    // Setting the same palette again would only echo another change event.
    if (palette().color(QPalette::Text) == ink && palette().color(QPalette::Link) == link) {
        return;
    }
    QPalette colors = palette();
    colors.setColor(QPalette::Text, ink);
    colors.setColor(QPalette::Link, link);
    // Brings a palette change back through changeEvent into this method, where the comparison
    // above then finds both colours in place and ends it.
    setPalette(colors);
}

void ReflectionText::rebuild()
{
    refreshColors();
    QTextDocument* text = document();
    // A cleared document still holds one empty block. The first block reuses it; inserting there
    // would leave a blank line on top.
    text->clear();
    QTextCursor cursor(text);
    bool first = true;
    // Qt adds a block's line spacing below its last line as well; the space
    // above the next block gives it back, so blocks stand 12 px apart.
    double spacingBelowPrevious = 0;
    const auto startBlock = [&](Kind kind, double spaceAbove, double leftMargin) {
        QTextBlockFormat format;
        // A paragraph after a paragraph gets 12 - 6 = 6, a block after a list 12 - 4 = 8, a list
        // item after another 6 - 4 = 2, and a block after a heading the full 12.
        format.setTopMargin(first ? 0 : std::max(0.0, spaceAbove - spacingBelowPrevious));
        format.setLeftMargin(leftMargin);
        format.setLineHeight(lineSpacingFor(kind), QTextBlockFormat::LineDistanceHeight);
        format.setProperty(kindProperty, int(kind));
        if (first) {
            cursor.setBlockFormat(format);
        } else {
            cursor.insertBlock(format);
        }
        first = false;
        spacingBelowPrevious = lineSpacingFor(kind);
        QTextCharFormat base;
        base.setFont(fontFor(kind));
        return base;
    };
    for (const Block& block : blocks(m_text)) {
        if (block.kind == Kind::bullets) {
            for (qsizetype item = 0; item < block.items.size(); ++item) {
                const QTextCharFormat base =
                    startBlock(block.kind, item == 0 ? blockSpacing : bulletSpacing, itemTextIndent());
                InlineMarkdown::insert(cursor, inlineText(block.items[item]), base);
            }
            continue;
        }
        const QTextCharFormat base = startBlock(block.kind, blockSpacing, 0);
        InlineMarkdown::insert(cursor, inlineText(block.text), base);
    }
    updateGeometry();
    // New text may need another height at the same width, and then no resize event would come to
    // set it.
    if (width() > 0) {
        setFixedHeight(heightForWidth(width()));
    }
    viewport()->update();
}

QList<ReflectionText::Drawn> ReflectionText::drawn() const
{
    QList<Drawn> result;
    // The document lays out in its own coordinates; the view shows it from
    // its top left, less any scrolling.
    const QPointF origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    (void)document()->size(); // lays the document out if it is not yet
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QVariant kind = block.blockFormat().property(kindProperty);
        const QTextLayout* lines = block.layout();
        // Skips blocks that startBlock did not mark, such as the empty one left in the document
        // when the text has no blocks.
        if (!kind.isValid() || !lines || lines->lineCount() == 0) {
            continue;
        }
        Drawn run;
        run.kind = Kind(kind.toInt());
        const QPointF position = lines->position() + origin;
        const QTextLine first = lines->lineAt(0);
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        run.rect = QRectF(position.x() + first.x(), position.y() + first.y(), first.width(),
                          last.y() + last.height() - first.y());
        run.firstBaseline = position.y() + first.y() + first.ascent();
        run.lineCount = lines->lineCount();
        run.font = fontFor(run.kind);
        run.lineSpacing = block.blockFormat().lineHeight();
        if (run.kind == Kind::bullets) {
            // With the baseline at 20 the centre lies at 16 and the dot runs from 13.5 to 18.5.
            // Across, it runs from 4 to 9, which leaves the gap of 10 before the text at 19.
            const double centreY = run.firstBaseline - dotAboveBaseline;
            run.dot = QRectF(position.x() + bulletIndent, centreY - dotSide / 2, dotSide, dotSide);
        }
        result.append(run);
    }
    return result;
}

// Asking for a height also wraps the document itself to that width, const or not, so the last
// width asked for is the one it is laid out at.
int ReflectionText::heightForWidth(int width) const
{
    QTextDocument* text = document();
    if (text->textWidth() != width) {
        text->setTextWidth(width);
    }
    // An empty document would still measure one line high.
    if (text->isEmpty()) {
        return 0;
    }
    // Rounded up, so a fraction of a pixel does not cut the last line.
    return int(std::ceil(text->size().height()));
}

QSize ReflectionText::sizeHint() const
{
    return {QTextBrowser::sizeHint().width(), heightForWidth(width())};
}

void ReflectionText::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        refreshColors();
    }
}

void ReflectionText::showEvent(QShowEvent* event)
{
    QTextBrowser::showEvent(event);
    // A scheme forced on an ancestor after construction shows from here on.
    refreshColors();
}

void ReflectionText::paintEvent(QPaintEvent* event)
{
    // The text is painted first and the dots over it. They go on the viewport, because that is
    // where a scroll area draws its content.
    QTextBrowser::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        Palette::withOpacity(Palette::accent().resolve(StyleEnvironment::isDark(this)), dotOpacity));
    for (const Drawn& run : drawn()) {
        if (run.dot) {
            painter.drawEllipse(*run.dot);
        }
    }
}

void ReflectionText::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    // The new height causes another resize, but at the same width it gives the same height, so
    // this settles. There is no frame and no scroll bar, so the viewport is as wide as the widget.
    setFixedHeight(heightForWidth(event->size().width()));
}

size_t qHash(const ReflectionText::Block& block, size_t seed)
{
    // Covers the same three members that equality compares, so equal blocks hash alike.
    return qHashMulti(seed, int(block.kind), block.text, block.items);
}

} // namespace jg
