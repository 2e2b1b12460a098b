/*
 * Measures and paints the three kinds of line in the sidebar list: entry cards, month headers and
 * day headers. Static layout functions turn an item and its line rectangle into rectangles and
 * texts, and painting and tooltips both work from those results, so what is hovered matches what
 * is drawn. The height functions add up the same constants separately and have to stay in step
 * with the layouts. sizeHint relies on the width given to setLineWidth, while painting takes its
 * rectangle from the view. Title widths and day names come from two caches that fill during const
 * calls.
 */
#include "JournalGlimm/Sidebar/EntryRowDelegate.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Sidebar/SidebarSymbols.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/MoodDotShape.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"
#include "JournalGlimm/Sync/EntryOriginLabel.h"

#include <algorithm>
#include <cmath>
#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

namespace jg {

namespace {

// Past this many remembered texts the caches start again; a journal of
// thousands of entries refills them as it is scrolled.
constexpr qsizetype cacheLimit = 20'000;

const QString middleDot = QStringLiteral("\u00B7");

// The heights of the lines' fonts, measured once: the fonts never change.
struct Metrics {
    double titleLine;
    double titleAscent;
    double fact;
    double snippet;
    double monthLine;
    double dayLine;
};

// Measured on the first call rather than at load, because Qt can only measure fonts once the
// application object exists. Heights are rounded up to whole units; the ascent stays exact since
// it only places the dot. Header lines take the taller of their title font and the small font, so
// the count fits beside the title.
const Metrics& metrics()
{
    static const Metrics measured = [] {
        const QFontMetricsF title(Typography::rowTitle());
        const QFontMetricsF small(Typography::small());
        const QFontMetricsF snippet(EntryRowDelegate::snippetFont());
        const QFontMetricsF month(EntryRowDelegate::monthTitleFont());
        const QFontMetricsF day(EntryRowDelegate::dayTitleFont());
        return Metrics{std::ceil(title.height()),
                       title.ascent(),
                       std::ceil(small.height()),
                       std::ceil(snippet.height()),
                       std::ceil(std::max(month.height(), small.height())),
                       std::ceil(std::max(day.height(), small.height()))};
    }();
    return measured;
}

// Rounded up so that a rectangle of this width is never narrower than its text: 30.2 becomes 31.
double textWidth(const QFont& font, const QString& text)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

const DynamicColor& toneColor(EntryRowDelegate::FactPart::Tone tone)
{
    switch (tone) {
    case EntryRowDelegate::FactPart::Tone::accent:
        return Palette::accentText();
    case EntryRowDelegate::FactPart::Tone::record:
        return Palette::recordText();
    case EntryRowDelegate::FactPart::Tone::soft:
        break;
    }
    return Palette::inkSoft();
}

// Filling a path leaves the painter's pen and brush alone, so no outline appears and the caller's
// settings survive.
void fillCircle(QPainter& painter, const QRectF& rect, const QColor& color)
{
    QPainterPath circle;
    circle.addEllipse(rect);
    painter.fillPath(circle, color);
}

// The title on at most two lines, the second cut with an ellipsis when the
// title goes on.
void paintTitle(QPainter& painter, const QString& title, const QRectF& rect, int lineCount)
{
    const QFont& font = Typography::rowTitle();
    painter.setFont(font);
    // The line count comes from rowLayout, which has already compared the title's width with the
    // room. Eliding here changes nothing for a title that fits.
    if (lineCount <= 1) {
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(title, Qt::ElideRight, rect.width()));
        return;
    }
    // Where the first line breaks; both lines are then drawn as plain text.
    QTextLayout layout(title, font);
    QTextOption option;
    // A single word wider than the line is broken inside the word, so the first line is filled
    // even without a space to break at.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(rect.width());
    // The first line's length includes the space it breaks at, which is why it is trimmed when
    // drawn. If "Walk by the lake" breaks after "by", the length is 8: the first line shows "Walk
    // by" and the second starts at "the lake".
    const int secondStart = first.textStart() + first.textLength();
    layout.endLayout();
    const QRectF firstLine(rect.left(), rect.top(), rect.width(), metrics().titleLine);
    painter.drawText(firstLine, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     title.left(secondStart).trimmed());
    const QString rest = title.mid(secondStart);
    painter.drawText(firstLine.translated(0, metrics().titleLine),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(rest, Qt::ElideRight, rect.width()));
}

} // namespace

// The letter spacing is part of the measured width, so measuring and painting a month title both
// have to use this font.
QFont EntryRowDelegate::monthTitleFont()
{
    QFont font = Typography::systemFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

QFont EntryRowDelegate::dayTitleFont()
{
    return Typography::systemFont(13, QFont::Medium, Typography::Design::serif);
}

QFont EntryRowDelegate::snippetFont()
{
    QFont font = Typography::small();
    font.setItalic(true);
    return font;
}

// MARK: - Geometry

EntryRowDelegate::DotKind EntryRowDelegate::dotKind(const RowModel& row)
{
    // Only the stage and the mood key decide. A mood key on an entry that is not done yet has no
    // effect: the dot pulses, or shows the failure, until the stage is done.
    switch (row.stage) {
    case PipelineStage::done:
        return row.moodKey ? DotKind::mood : DotKind::faint;
    case PipelineStage::failed:
        return DotKind::failed;
    case PipelineStage::recorded:
    case PipelineStage::transcribing:
    case PipelineStage::refining:
        break;
    }
    return DotKind::pulsing;
}

// Works from the outside in: line, card, content, then the text column to the right of the dot.
// For a line from 0 to 280 the card spans 10 to 270, its content 22 to 260, and the text starts at
// 41, leaving 219 for the title. A list narrower than 61 leaves 0 instead of a negative width.
EntryRowDelegate::RowLayout EntryRowDelegate::rowLayout(const SidebarListItem& item, const QRectF& line,
                                                        double titleAdvance)
{
    const RowModel& row = item.row;
    const Metrics& measured = metrics();
    RowLayout layout;
    layout.card = line.adjusted(listMargin + rowInsets.left(), rowInsets.top(),
                                -(listMargin + rowInsets.right()), -rowInsets.bottom());
    const QRectF content = layout.card.adjusted(cardPadding.left(), cardPadding.top(), -cardPadding.right(),
                                                -cardPadding.bottom());
    const double textX = content.left() + dotSide + dotSpacing;
    const double textWidthLeft = std::max(0.0, content.right() - textX);

    // A title exactly as wide as the room stays on one line. With 219 free, an advance of 219
    // gives one line and 219.5 gives two. rowHeight makes the same comparison, and if the two
    // differed the text would no longer fit the height reserved for it.
    layout.titleLineCount = titleAdvance <= textWidthLeft ? 1 : titleLines;
    layout.title = QRectF(textX, content.top(), textWidthLeft, layout.titleLineCount * measured.titleLine);

    // The dot sits on the title's first baseline, like a glyph of the line.
    layout.dotKind = dotKind(row);
    const double side =
        layout.dotKind == DotKind::pulsing || layout.dotKind == DotKind::failed ? statusDotSide : dotSide;
    // The centre is worked out from the full dot size of 10 for every kind, so a status dot of 8
    // shrinks evenly by 1 on each side and the column stays aligned when an entry changes state.
    const QPointF dotCentre(content.left() + dotSide / 2, content.top() + measured.titleAscent - dotSide / 2);
    layout.dot = QRectF(dotCentre - QPointF(side / 2, side / 2), QSizeF(side, side));

    layout.facts = QRectF(textX, layout.title.bottom() + lineSpacing, textWidthLeft, measured.fact);
    // x is the left edge of the next part, and both helpers move it on by the part's width plus
    // the spacing. A time 30 wide at 41 puts the middle dot at 75. Nothing here checks the right
    // edge; paintRow clips the line instead.
    double x = textX;
    const auto addText = [&](const QString& text, FactPart::Tone tone = FactPart::Tone::soft) {
        const double width = textWidth(Typography::small(), text);
        layout.factParts.append({FactPart::Kind::text, QRectF(x, layout.facts.top(), width, measured.fact),
                                 text, tone, QString()});
        x += width + factSpacing;
    };
    const auto addSymbol = [&](const QString& name, const QString& toolTip) {
        const QRectF rect(x, layout.facts.center().y() - factSymbolSide / 2, factSymbolSide, factSymbolSide);
        layout.factParts.append({FactPart::Kind::symbol, rect, name, FactPart::Tone::soft, toolTip});
        x += factSymbolSide + factSpacing;
    };
    // The separator is added together with the time, so a row without a time does not open with a
    // dot. The status below brings its own separator for the same reason.
    if (row.time) {
        addText(*row.time);
        addText(middleDot);
    }
    if (row.isTyped) {
        addSymbol(SidebarSymbols::source(EntrySource::text), L10n::string(QStringLiteral("Written")));
    }
    addText(row.length);
    if (item.origin) {
        // Added to the spacing already left after the length, which makes the gap before the
        // origin symbol 6 instead of 4.
        x += originPadding;
        addSymbol(SidebarSymbols::origin(*item.origin), EntryOriginLabel::label(*item.origin));
    }
    if (row.status) {
        addText(middleDot);
        addText(*row.status,
                row.stage == PipelineStage::failed ? FactPart::Tone::record : FactPart::Tone::accent);
    }

    if (row.snippet) {
        layout.snippet = QRectF(textX, layout.facts.bottom() + lineSpacing, textWidthLeft, measured.snippet);
    }
    layout.selectionBar =
        QRectF(layout.card.left(), layout.card.top(), selectionBarWidth, layout.card.height());
    return layout;
}

// Has to add up to what rowLayout places for the same item and width. The fixed parts come to 23:
// insets of 3 and 3, card padding of 7 and 7, and 3 between title and facts. A snippet adds
// another 3 plus its own line.
double EntryRowDelegate::rowHeight(const SidebarListItem& item, double width, double titleAdvance)
{
    const Metrics& measured = metrics();
    const double textWidthLeft = width - 2 * listMargin - rowInsets.left() - rowInsets.right() -
                                 cardPadding.left() - cardPadding.right() - dotSide - dotSpacing;
    const int lineCount = titleAdvance <= std::max(0.0, textWidthLeft) ? 1 : titleLines;
    double height = rowInsets.top() + cardPadding.top() + lineCount * measured.titleLine + lineSpacing +
                    measured.fact + cardPadding.bottom() + rowInsets.bottom();
    if (item.row.snippet) {
        height += lineSpacing + measured.snippet;
    }
    return height;
}

// Laid out from the right: the chevron first, then the count, and the title gets what is left. On
// a line from 0 to 280 the content spans 14 to 268 and the chevron starts at 256. A count 7 wide
// then starts at 243, which leaves the title 213.
EntryRowDelegate::MonthLayout EntryRowDelegate::monthLayout(const SidebarListItem& item, const QRectF& line)
{
    const double lineHeight = metrics().monthLine;
    const QRectF content(line.left() + listMargin + monthLeading, line.top() + monthTop + monthPadding,
                         std::max(0.0, line.width() - 2 * listMargin - monthLeading - monthTrailing),
                         lineHeight);
    MonthLayout layout;
    // Upper-cased before it is measured, since capitals are usually wider than the small letters
    // they replace.
    layout.title = L10n::locale().toUpper(item.title);
    layout.count = L10n::locale().toString(qint64(item.count));
    layout.chevron = QRectF(content.right() - chevronWidth, content.top(), chevronWidth, lineHeight);
    const double countWidth = textWidth(Typography::small(), layout.count);
    layout.countRect =
        QRectF(layout.chevron.left() - monthSpacing - countWidth, content.top(), countWidth, lineHeight);
    // Between the title and the count: the stack's spacing either side of a
    // spacer of at least 4.
    const double titleRoom = layout.countRect.left() - 2 * monthSpacing - 4 - content.left();
    // The title rectangle is no wider than its text, and shrinks to the free room, or to 0, when
    // space is short. paintMonth elides the title to this width.
    layout.titleRect =
        QRectF(content.left(), content.top(),
               std::max(0.0, std::min(titleRoom, textWidth(monthTitleFont(), layout.title))), lineHeight);
    // The resting angle only. While the header is opening or closing, paintMonth uses the turning
    // angle instead.
    layout.chevronAngle = item.expanded ? 90 : 0;
    return layout;
}

// Matches monthLayout, which starts the text at monthTop plus one padding; the second padding is
// the room below it.
double EntryRowDelegate::monthHeight()
{
    return monthTop + 2 * monthPadding + metrics().monthLine;
}

EntryRowDelegate::DayLayout EntryRowDelegate::dayLayout(const SidebarListItem& item, const QRectF& line)
{
    const double lineHeight = metrics().dayLine;
    const QRectF content(line.left() + listMargin + dayInsets.left(), line.top() + dayInsets.top(),
                         std::max(0.0, line.width() - 2 * listMargin - dayInsets.left() - dayInsets.right()),
                         lineHeight);
    DayLayout layout;
    double titleRight = content.right();
    // A single entry needs no count, so the title then runs to the right edge of the content.
    // Otherwise it stops 12 short of the count: on a line from 0 to 280, a count 7 wide starts at
    // 257 and the title ends at 245.
    if (item.count >= 2) {
        layout.count = L10n::locale().toString(qint64(item.count));
        const double countWidth = textWidth(Typography::small(), *layout.count);
        layout.countRect = QRectF(content.right() - countWidth, content.top(), countWidth, lineHeight);
        titleRight = layout.countRect.left() - 8 - 4;
    }
    layout.titleRect =
        QRectF(content.left(), content.top(), std::max(0.0, titleRight - content.left()), lineHeight);
    return layout;
}

double EntryRowDelegate::dayHeight()
{
    return dayInsets.top() + metrics().dayLine + dayInsets.bottom();
}

// MARK: - Remembered texts

double EntryRowDelegate::titleAdvance(const QString& title) const
{
    const auto known = m_titleAdvances.constFind(title);
    if (known != m_titleAdvances.cend()) {
        return *known;
    }
    // Emptying the whole cache before the insert keeps it at 20,000 texts or fewer without
    // tracking which were used last. Entries with the same title share one value.
    if (m_titleAdvances.size() >= cacheLimit) {
        m_titleAdvances.clear();
    }
    const double advance = QFontMetricsF(Typography::rowTitle()).horizontalAdvance(title);
    m_titleAdvances.insert(title, advance);
    return advance;
}

QString EntryRowDelegate::dayTitle(const QDateTime& day, const QDateTime& now,
                                   const QTimeZone& timeZone) const
{
    // "Today" depends on today's day, not on the moment within it.
    const QString key = QString::number(day.toMSecsSinceEpoch()) + u':' +
                        QString::number(SidebarMonth::dayStart(now, timeZone).toMSecsSinceEpoch()) + u':' +
                        QString::fromUtf8(timeZone.id());
    const auto known = m_dayTitles.constFind(key);
    if (known != m_dayTitles.cend()) {
        return *known;
    }
    if (m_dayTitles.size() >= cacheLimit) {
        m_dayTitles.clear();
    }
    const QString title = DayLabel::label(day, now, timeZone, L10n::localeId());
    m_dayTitles.insert(key, title);
    return title;
}

// MARK: - Painting

QSize EntryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // An invalid index has no model, so the cast gives null and the line gets an empty size. The
    // model has to be the list model itself; with a proxy in between, the cast would fail as well.
    const auto* model = qobject_cast<const SidebarListModel*>(index.model());
    if (model == nullptr || index.row() >= model->rowCount()) {
        return {};
    }
    const SidebarListItem& item = model->item(index.row());
    double height = 0;
    switch (item.kind) {
    case SidebarListItem::Kind::month:
        height = monthHeight();
        break;
    case SidebarListItem::Kind::day:
        height = dayHeight();
        break;
    case SidebarListItem::Kind::entry:
        // Both the width and the title's line count come from m_lineWidth, not from the option. A
        // new list width therefore has to be set here before the view asks for sizes again.
        height = rowHeight(item, m_lineWidth, titleAdvance(item.row.title));
        break;
    }
    return {int(m_lineWidth), int(std::ceil(height))};
}

void EntryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const auto* model = qobject_cast<const SidebarListModel*>(index.model());
    if (model == nullptr || index.row() >= model->rowCount()) {
        return;
    }
    const SidebarListItem& item = model->item(index.row());
    const bool dark = StyleEnvironment::isDark(option.widget);
    // The view goes on to paint other lines with the same painter, so the hints, fonts and pens
    // set here have to be undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QRectF line(option.rect);
    switch (item.kind) {
    case SidebarListItem::Kind::month:
        paintMonth(*painter, item, line, dark);
        break;
    case SidebarListItem::Kind::day:
        paintDay(*painter, item, line, model->now(), model->timeZone(), dark);
        break;
    case SidebarListItem::Kind::entry:
        paintRow(*painter, item, line, option.state.testFlag(QStyle::State_Selected), dark);
        break;
    }
    painter->restore();
}

// The order is the stacking order: background, dot and texts, then the border over them, and the
// selection marks last so that nothing covers them.
void EntryRowDelegate::paintRow(QPainter& painter, const SidebarListItem& item, const QRectF& line,
                                bool selected, bool dark) const
{
    const RowModel& row = item.row;
    const RowLayout layout = rowLayout(item, line, titleAdvance(row.title));
    const PaperCard::Look look{cardRadius, true, PaperElevation::row};
    PaperCard::paintBackground(painter, layout.card, look, dark);

    paintDot(painter, layout, row, dark);
    painter.setPen(Palette::ink().resolve(dark));
    paintTitle(painter, row.title, layout.title, layout.titleLineCount);

    painter.save();
    // Fact parts can run past the text column, and the clip cuts them at its right edge. The
    // surrounding save and restore keep the clip from also hiding the snippet and the border.
    painter.setClipRect(layout.facts);
    painter.setFont(Typography::small());
    for (const FactPart& part : layout.factParts) {
        const QColor& color = toneColor(part.tone).resolve(dark);
        if (part.kind == FactPart::Kind::symbol) {
            Symbols::paint(painter, part.rect, part.content, color);
        } else {
            painter.setPen(color);
            painter.drawText(part.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part.content);
        }
    }
    painter.restore();

    if (layout.snippet) {
        const QFont font = snippetFont();
        painter.setFont(font);
        painter.setPen(Palette::inkSoft().resolve(dark));
        painter.drawText(
            *layout.snippet, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(font).elidedText(*row.snippet, Qt::ElideRight, layout.snippet->width()));
    }

    PaperCard::paintBorder(painter, layout.card, look, dark);
    if (selected) {
        const QColor& tint = Palette::selectionTint().resolve(dark);
        painter.save();
        // The bar is a plain rectangle 3 wide, while the card's corners have a radius of 10.
        // Without the clip its ends would stick out past the rounded corners.
        painter.setClipPath(ContinuousCorners::roundedRect(layout.card, cardRadius));
        painter.fillRect(layout.selectionBar, tint);
        painter.restore();
        painter.fillPath(ContinuousCorners::border(layout.card, cardRadius, outlineWidth),
                         Palette::withOpacity(tint, outlineOpacity));
    }
}

void EntryRowDelegate::paintDot(QPainter& painter, const RowLayout& layout, const RowModel& row,
                                bool dark) const
{
    switch (layout.dotKind) {
    case DotKind::mood:
        MoodDotShape::paint(painter, layout.dot, row.moodKey, dark);
        break;
    case DotKind::faint:
        fillCircle(painter, layout.dot,
                   Palette::withOpacity(Palette::inkSoft().resolve(dark), faintDotOpacity));
        break;
    case DotKind::pulsing:
        // The opacity is shared by all pulsing dots, so they fade in step. It is only read here;
        // whoever sets it also has to ask for the repaint.
        fillCircle(painter, layout.dot,
                   Palette::withOpacity(Palette::accent().resolve(dark), m_pulseOpacity));
        break;
    case DotKind::failed:
        fillCircle(painter, layout.dot, Palette::record().resolve(dark));
        break;
    }
}

void EntryRowDelegate::paintMonth(QPainter& painter, const SidebarListItem& item, const QRectF& line,
                                  bool dark) const
{
    const MonthLayout layout = monthLayout(item, line);
    const QColor& soft = Palette::inkSoft().resolve(dark);
    painter.setPen(soft);
    const QFont titleFont = monthTitleFont();
    painter.setFont(titleFont);
    painter.drawText(
        layout.titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(titleFont).elidedText(layout.title, Qt::ElideRight, layout.titleRect.width()));
    painter.setFont(Typography::small());
    painter.drawText(layout.countRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, layout.count);

    painter.save();
    painter.translate(layout.chevron.center());
    // The origin is moved to the chevron's centre first, so the symbol turns on the spot. Only the
    // month whose date matches m_turning uses the moving angle. Positive angles turn clockwise in
    // Qt, which takes the right-pointing symbol to pointing down at 90.
    painter.rotate(m_turning && m_turning->first == item.date ? m_turning->second : layout.chevronAngle);
    Symbols::paint(painter, QRectF(-chevronSide / 2, -chevronSide / 2, chevronSide, chevronSide),
                   QStringLiteral("chevron.right"), soft);
    painter.restore();
}

void EntryRowDelegate::paintDay(QPainter& painter, const SidebarListItem& item, const QRectF& line,
                                const QDateTime& now, const QTimeZone& timeZone, bool dark) const
{
    const DayLayout layout = dayLayout(item, line);
    painter.setPen(Palette::inkSoft().resolve(dark));
    const QFont titleFont = dayTitleFont();
    painter.setFont(titleFont);
    painter.drawText(layout.titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(titleFont).elidedText(dayTitle(item.date, now, timeZone), Qt::ElideRight,
                                                         layout.titleRect.width()));
    // countRect is left empty when there is no count, so it may only be used inside this check.
    if (layout.count) {
        painter.setFont(Typography::small());
        painter.drawText(layout.countRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         *layout.count);
    }
}

bool EntryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* model = qobject_cast<const SidebarListModel*>(index.model());
    // The order of the checks matters: event and model are tested before they are used, and the
    // row is compared with the count before the item is read. Headers and other kinds of help
    // event go to the base class.
    if (event == nullptr || event->type() != QEvent::ToolTip || model == nullptr ||
        index.row() >= model->rowCount() || model->item(index.row()).kind != SidebarListItem::Kind::entry) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const SidebarListItem& item = model->item(index.row());
    // Laid out again from the same rectangle the view paints with, so the symbols are found where
    // they were drawn. Text parts carry no tooltip and are passed over.
    const RowLayout layout = rowLayout(item, QRectF(option.rect), titleAdvance(item.row.title));
    for (const FactPart& part : layout.factParts) {
        if (!part.toolTip.isEmpty() && part.rect.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), part.toolTip, view, part.rect.toAlignedRect());
            return true;
        }
    }
    // Between symbols a tooltip still on screen is taken down. Returning true marks the event as
    // dealt with, and the base class is not asked for a tooltip of its own.
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace jg
