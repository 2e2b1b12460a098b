/*
 * Draws one entry of the preview as a check box, a line with date, title and match count, a
 * snippet of at most two lines and the names of the fields. sizeHint() calls height(), which only
 * adds up heights; paint() calls layout(), which works out the rectangles and texts, and then
 * draws them. Both measure with the same fonts, wrapping and spacings and have to stay in step, or
 * rows would be clipped or leave gaps. Clicks and keys reach toggle(), which only tells the
 * controller; the new mark is drawn when the list is told of the change.
 */
#include "JournalGlimm/Tags/PreviewRow.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ElidedLine.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/PreviewList.h"
#include "JournalGlimm/Tags/PreviewListModel.h"

#include <algorithm>
#include <cmath>
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBoundaryFinder>

namespace jg {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// Used both for measuring and for drawing, so lines break at the same places. A word wider than
// the line is broken inside, which keeps it from running out of the row.
QTextOption wrapping()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The formats that fall inside the first `length` characters, cut to them.
QList<QTextLayout::FormatRange> clipped(const QList<QTextLayout::FormatRange>& formats, qsizetype length)
{
    QList<QTextLayout::FormatRange> kept;
    for (QTextLayout::FormatRange range : formats) {
        // Example: with length 10, a range at 4 of length 20 is cut to 6, and a range starting at
        // 10 or later is dropped.
        if (range.start >= length) {
            continue;
        }
        range.length = int(std::min<qsizetype>(range.length, length - range.start));
        kept.append(range);
    }
    return kept;
}

// Lays `text` out at `width`; the lines it takes and where each starts.
QList<int> lineStarts(const QString& text, const QList<QTextLayout::FormatRange>& formats, double width)
{
    QTextLayout layout(text, PreviewRow::snippetFont());
    layout.setTextOption(wrapping());
    layout.setFormats(clipped(formats, text.size()));
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

struct CutSnippet {
    PreviewRow::StyledSnippet styled;
    int lines = 0;
};

// The snippet as at most two lines at `width` hold it: cut with "…" at the
// end of the second line when it needs more, never inside a character.
CutSnippet cutSnippet(const ReplaceSnippet& snippet, double width, bool dark)
{
    PreviewRow::StyledSnippet styled = PreviewRow::attributed(snippet, dark);
    const QList<int> starts = lineStarts(styled.text, styled.formats, width);
    if (starts.size() <= PreviewRow::snippetLines) {
        return {styled, int(std::max<qsizetype>(1, starts.size()))};
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, styled.text);
    // First guess: the last line's text as the plain font cuts it; the bold
    // match may take a little more room, so the guess is checked and moved
    // back a character at a time while it still wraps.
    const qsizetype lastStart = starts.at(PreviewRow::snippetLines - 1);
    // Takes one character beyond the second line. Example: with lines starting at 0, 40 and 78
    // this is 40 to 78 inclusive; if 35 characters come back, the ellipsis among them, 74 are
    // kept.
    const QString lastLine = styled.text.mid(lastStart, starts.at(PreviewRow::snippetLines) - lastStart + 1);
    const QString elided =
        QFontMetricsF(PreviewRow::snippetFont()).elidedText(lastLine, Qt::ElideRight, width);
    qsizetype kept = lastStart + std::max<qsizetype>(0, elided.size() - ellipsis.size());
    if (!styled.text.isEmpty()) {
        // The font's cut may fall inside a character made of several code units; it is moved back
        // to where that character starts.
        graphemes.setPosition(std::min(kept, styled.text.size()));
        if (!graphemes.isAtBoundary()) {
            kept = graphemes.toPreviousBoundary();
        }
    }
    QString shown;
    // Each pass tries the text with the ellipsis and, while it still needs a third line, gives up
    // one whole character. kept falls with each pass, so the loop ends.
    while (kept > 0) {
        shown = styled.text.left(kept);
        while (!shown.isEmpty() && shown.back().isSpace()) {
            shown.chop(1);
        }
        shown += ellipsis;
        if (lineStarts(shown, styled.formats, width).size() <= PreviewRow::snippetLines) {
            break;
        }
        graphemes.setPosition(kept);
        kept = graphemes.toPreviousBoundary();
    }
    // Formats past the cut are dropped, and the ellipsis gets the soft colour so it doesn't look
    // like part of a match.
    QList<QTextLayout::FormatRange> formats = clipped(styled.formats, shown.size() - ellipsis.size());
    QTextCharFormat soft;
    soft.setForeground(Palette::inkSoft().resolve(dark));
    formats.append({int(shown.size() - ellipsis.size()), int(ellipsis.size()), soft});
    return {{shown, formats}, PreviewRow::snippetLines};
}

double ceiled(double value)
{
    return std::ceil(value);
}

QSizeF checkBoxSize()
{
    // Taken from the application's style because height() has no widget to ask; layout() uses the
    // same size, so both arrive at the same text width.
    const QStyle* style = QApplication::style();
    return {double(style->pixelMetric(QStyle::PM_IndicatorWidth)),
            double(style->pixelMetric(QStyle::PM_IndicatorHeight))};
}

// The date, title and count share one baseline.
double titleLineHeight()
{
    const QFontMetricsF date(PreviewRow::dateFont());
    const QFontMetricsF title(PreviewRow::titleFont());
    const QFontMetricsF count(PreviewRow::countFont());
    // Example: ascents 12, 15, 12 and descents 4, 3, 4 give 15 + 4 = 19, more than the tallest
    // single font's 18, because the fonts share a baseline.
    return std::max({date.ascent(), title.ascent(), count.ascent()}) +
           std::max({date.descent(), title.descent(), count.descent()});
}

} // namespace

const QFont& PreviewRow::dateFont()
{
    // Built on the first call and kept for the run, since rows ask for it whenever they are
    // measured or painted; the other fonts below work the same way.
    static const QFont font = Typography::small();
    return font;
}

const QFont& PreviewRow::titleFont()
{
    static const QFont font = Typography::systemFont(14, QFont::DemiBold, Typography::Design::serif);
    return font;
}

const QFont& PreviewRow::countFont()
{
    static const QFont font = PreviewList::captionFont(QFont::Medium);
    return font;
}

const QFont& PreviewRow::snippetFont()
{
    static const QFont font = Typography::systemFont(13, QFont::Normal, Typography::Design::serif);
    return font;
}

const QFont& PreviewRow::fieldsFont()
{
    static const QFont font = Typography::systemFont(10.5);
    return font;
}

const DatePattern& PreviewRow::dateFormatter()
{
    // The interface language is chosen once per run, before any row shows.
    static const DatePattern formatter =
        DatePattern::bestFor(QStringLiteral("EEEdMMMyyyy"), L10n::localeId());
    return formatter;
}

PreviewRow::StyledSnippet PreviewRow::attributed(const ReplaceSnippet& snippet, bool dark)
{
    QTextCharFormat soft;
    soft.setForeground(Palette::inkSoft().resolve(dark));
    QTextCharFormat match;
    match.setForeground(Palette::ink().resolve(dark));
    match.setBackground(Palette::withOpacity(Palette::accent().resolve(dark), matchBackgroundOpacity));
    match.setFontWeight(QFont::Bold);
    // Example: "the ", "cat" and " sat" give ranges from 0 to 4, 4 to 7 and 7 to 11. The offsets
    // hold as long as text() is the three parts joined with nothing between.
    const int matchStart = int(snippet.before.size());
    const int afterStart = matchStart + int(snippet.match.size());
    StyledSnippet styled{snippet.text(), {}};
    if (!snippet.before.isEmpty()) {
        styled.formats.append({0, matchStart, soft});
    }
    if (!snippet.match.isEmpty()) {
        styled.formats.append({matchStart, int(snippet.match.size()), match});
    }
    if (!snippet.after.isEmpty()) {
        styled.formats.append({afterStart, int(snippet.after.size()), soft});
    }
    return styled;
}

// Works downwards from the top of `line`; its height has no effect, since the row's bottom is set
// at the end from what was laid out.
PreviewRow::Layout PreviewRow::layout(const ReplacePlan::Item& item, const QRectF& line)
{
    Layout result;
    result.row = line.marginsRemoved(rowInsets);
    const QRectF content = result.row.adjusted(0, verticalPadding, 0, -verticalPadding);
    result.checkBox = QRectF(content.topLeft() + QPointF(0, checkBoxOffset), checkBoxSize());
    const double left = result.checkBox.right() + spacing;
    const double right = content.right();

    // The title line sits on one baseline; date and count keep their width
    // and the title takes what is left.
    const QFontMetricsF date(dateFont());
    const QFontMetricsF title(titleFont());
    const QFontMetricsF count(countFont());
    result.baseline = content.top() + std::max({date.ascent(), title.ascent(), count.ascent()});

    result.dateText = dateFormatter().format(item.createdAt);
    // Each text's top is the baseline minus its own font's ascent, which lines up fonts of
    // different sizes.
    result.date = QRectF(left, result.baseline - date.ascent(),
                         ceiled(date.horizontalAdvance(result.dateText)), date.height());
    result.countText = FindReplaceController::matchesText(item.matchCount());
    const double countWidth = ceiled(count.horizontalAdvance(result.countText));
    result.count = QRectF(right - countWidth, result.baseline - count.ascent(), countWidth, count.height());
    const double titleLeft = result.date.right() + titleSpacing;
    // Date and count are placed first because the title gets the room between them; on a very
    // narrow row that room is 0 rather than negative.
    const double titleRoom = std::max(0.0, result.count.left() - countGap - titleLeft);
    result.shownTitle = ElidedLine::rightElided(item.title, title, titleRoom);
    result.title =
        QRectF(titleLeft, result.baseline - title.ascent(),
               std::min(titleRoom, ceiled(title.horizontalAdvance(result.shownTitle))), title.height());

    double top = content.top() + titleLineHeight() + lineSpacing;
    const double width = std::max(1.0, right - left);
    if (item.snippet) {
        // The dark flag only changes colours, so false does for measuring; paint() cuts again with
        // the real one.
        const CutSnippet cut = cutSnippet(*item.snippet, width, false);
        result.shownSnippet = cut.styled.text;
        result.snippetLineCount = cut.lines;
        const double height = ceiled(QFontMetricsF(snippetFont()).lineSpacing() * cut.lines);
        result.snippet = QRectF(left, top, width, height);
        top += height + lineSpacing;
    }
    result.fieldsText = FindReplaceController::fieldNames(item);
    result.fields = QRectF(left, top, width, ceiled(QFontMetricsF(fieldsFont()).height()));
    result.row.setBottom(result.fields.bottom() + verticalPadding);
    return result;
}

// Repeats the vertical steps of layout() in the same order: inset, padding, title line, snippet if
// there is one, fields, padding. A spacing changed there has to be changed here too.
double PreviewRow::height(const ReplacePlan::Item& item, double lineWidth)
{
    // The list asks every row for its height: only what decides it is
    // measured here, nothing is cut or formatted.
    const QSizeF box = checkBoxSize();
    // Must come out as wide as layout() makes its text column, or the snippet could wrap
    // differently here and get the wrong number of lines.
    const double textWidth =
        std::max(1.0, lineWidth - rowInsets.left() - rowInsets.right() - box.width() - spacing);
    double bottom = rowInsets.top() + verticalPadding + titleLineHeight() + lineSpacing;
    if (item.snippet) {
        const StyledSnippet styled = attributed(*item.snippet, false);
        // A snippet that wraps to 5 lines counts as 2, just as cutSnippet() would return it,
        // without the cost of cutting.
        const qsizetype lines =
            std::clamp<qsizetype>(lineStarts(styled.text, styled.formats, textWidth).size(), 1, snippetLines);
        bottom += ceiled(QFontMetricsF(snippetFont()).lineSpacing() * double(lines)) + lineSpacing;
    }
    bottom += ceiled(QFontMetricsF(fieldsFont()).height()) + verticalPadding;
    return ceiled(bottom + rowInsets.bottom());
}

PreviewRow::PreviewRow(FindReplaceController& controller, QObject* parent)
    : QStyledItemDelegate(parent), m_controller(controller)
{
}

namespace {

// Rows span the list's visible width, whatever width they were laid out at.
double lineWidth(const QStyleOptionViewItem& option)
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        return view->viewport()->width();
    }
    return option.rect.width();
}

} // namespace

QSize PreviewRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Works only with the PreviewListModel itself: behind a proxy model the cast fails, and the
    // row gets no size and isn't painted.
    const auto* model = qobject_cast<const PreviewListModel*>(index.model());
    if (!model) {
        return {};
    }
    const double width = lineWidth(option);
    return {int(width), int(height(model->item(index.row()), width))};
}

void PreviewRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PreviewListModel*>(index.model());
    if (!model) {
        return;
    }
    const ReplacePlan::Item& item = model->item(index.row());
    const bool checked = model->isChecked(index.row());
    const bool dark = StyleEnvironment::isDark(option.widget);
    const QRectF line(option.rect.left(), option.rect.top(), lineWidth(option), option.rect.height());
    const Layout shown = layout(item, line);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Holds for everything drawn until restore(), so the check box and the texts take the same
    // opacity.
    painter->setOpacity(opacity(checked));

    QStyleOptionButton box;
    box.rect = shown.checkBox.toRect();
    box.state = (option.state & QStyle::State_Enabled) | (checked ? QStyle::State_On : QStyle::State_Off);
    box.palette = option.palette;
    box.palette.setColor(QPalette::Highlight, Palette::controlTint().resolve(dark));
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);

    const auto text = [painter](const QRectF& rect, const QFont& font, const QColor& color,
                                const QString& words) {
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, words);
    };
    text(shown.date, dateFont(), Palette::inkSoft().resolve(dark), shown.dateText);
    text(shown.title, titleFont(), Palette::ink().resolve(dark), shown.shownTitle);
    text(shown.count, countFont(), Palette::accentText().resolve(dark), shown.countText);

    if (shown.snippet && item.snippet) {
        // Cut again because the formats carry the theme's colours; the width is the one layout()
        // used, so the line count matches the space set aside.
        const CutSnippet cut = cutSnippet(*item.snippet, shown.snippet->width(), dark);
        QTextLayout snippet(cut.styled.text, snippetFont());
        snippet.setTextOption(wrapping());
        snippet.setFormats(cut.styled.formats);
        const double spacing = QFontMetricsF(snippetFont()).lineSpacing();
        snippet.beginLayout();
        double y = 0;
        for (QTextLine row = snippet.createLine(); row.isValid(); row = snippet.createLine()) {
            row.setLineWidth(shown.snippet->width());
            // Lines step by the plain font's spacing, the same measure as the rectangle's height,
            // so a bold match can't push them apart.
            row.setPosition(QPointF(0, y));
            y += spacing;
        }
        snippet.endLayout();
        painter->setPen(Palette::inkSoft().resolve(dark));
        snippet.draw(painter, shown.snippet->topLeft());
    }
    text(shown.fields, fieldsFont(), Palette::inkSoft().resolve(dark), shown.fieldsText);
    painter->restore();
}

bool PreviewRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Taken, so the list neither selects nor starts editing.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the row cancels the click. A double click brings two releases and so
        // toggles twice, leaving the entry as it was.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) {
            return false;
        }
        toggle(index);
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Other keys are passed on, so the list can still move between rows.
        if (key != Qt::Key_Space && key != Qt::Key_Select) {
            return false;
        }
        toggle(index);
        return true;
    }
    default:
        return false;
    }
}

void PreviewRow::toggle(const QModelIndex& index) const
{
    // An invalid index gives an empty id and is ignored. Nothing is repainted here: PreviewList
    // does that when it hears the controller's uncheckedChanged.
    const QString id = index.data(PreviewListModel::idRole).toString();
    if (!id.isEmpty()) {
        // An entry left out is taken back in, one taken in is left out.
        m_controller.setChecked(id, m_controller.unchecked().contains(id));
    }
}

} // namespace jg
