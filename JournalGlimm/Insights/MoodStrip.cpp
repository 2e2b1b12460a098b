/*
 * Turns a series of days into a row of MoodCell children and draws the date row beneath them.
 * setDays() replaces the cells and then places them; resizeEvent() places the same cells again
 * when the width changes. Both go through placeCells(), which takes its geometry from the static
 * cellRects(). The height in minimumSizeHint() and the date row in paintEvent() add up the same
 * constants, so they must change together.
 */
#include "JournalGlimm/Insights/MoodStrip.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/Insights/MoodCell.h"
#include "JournalGlimm/Insights/TagCountChip.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

QList<QRectF> MoodStrip::cellRects(qsizetype count, double width)
{
    QList<QRectF> rects;
    if (count <= 0) {
        return rects;
    }
    // The gaps come off first: 30 cells in 387 px leave 387 - 87 = 300, so each is 10 wide and
    // they start at 0, 13, 26 and so on. A width smaller than the gaps gives cells of zero width,
    // never negative ones.
    const double cellWidth = std::max(0.0, (width - cellSpacing * double(count - 1)) / double(count));
    for (qsizetype index = 0; index < count; ++index) {
        rects.append(QRectF(double(index) * (cellWidth + cellSpacing), 0, cellWidth, cellHeight));
    }
    return rects;
}

QString MoodStrip::label(const Insights::DayMood& item, const QDateTime& now, const CalendarContext& calendar)
{
    const QString separator = QStringLiteral(" · ");
    QStringList parts{DayLabel::label(item.day, now, calendar.timeZone, L10n::localeId())};
    if (item.count <= 0) {
        parts.append(L10n::string(QStringLiteral("No entry")));
        return parts.join(separator);
    }
    // A day can have entries but no mood; its label is then just the day and the count.
    if (item.mood) {
        parts.append(MoodText::display(*item.mood));
    }
    parts.append(TagCountChip::countText(item.count));
    return parts.join(separator);
}

MoodStrip::MoodStrip(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MoodStrip::setDays(const QList<Insights::DayMood>& series,
                        const QHash<QDateTime, Insights::DayAggregate>& dayMap, const QDateTime& now,
                        const CalendarContext& calendar, OpenEntry openEntry)
{
    // Later, not now: the click that led here may still be running in one
    // of the old cells.
    for (MoodCell* cell : std::as_const(m_cells)) {
        // Deferred deletion keeps the old cells as children for a while, so they are hidden to
        // keep them from showing among the new ones.
        cell->hide();
        cell->deleteLater();
    }
    m_cells.clear();
    for (const Insights::DayMood& item : series) {
        std::function<void()> action;
        const auto aggregate = dayMap.constFind(item.day);
        if (aggregate != dayMap.constEnd() && !aggregate->entryIDs.isEmpty() && openEntry) {
            // The callback and the ID are captured by value, so a later click does not depend on
            // dayMap still existing. A day missing from the map, or without entry IDs, gets an
            // empty action.
            action = [openEntry, entryID = aggregate->firstEntryID()] {
                openEntry(entryID);
            };
        }
        auto* cell = new MoodCell(item, calendar.isSameDay(item.day, now), label(item, now, calendar),
                                  std::move(action), this);
        m_cells.append(cell);
        // A child added to a parent that is already visible stays hidden until it is shown.
        cell->show();
    }
    m_firstDay = series.isEmpty()
                     ? QString()
                     : DayLabel::label(series.first().day, now, calendar.timeZone, L10n::localeId());
    // New cells bring no resize event with them, so they are placed here.
    placeCells();
    update();
}

QString MoodStrip::todayText() const
{
    return L10n::string(QStringLiteral("Today"));
}

QSize MoodStrip::sizeHint() const
{
    return minimumSizeHint();
}

QSize MoodStrip::minimumSizeHint() const
{
    // With a date row 15 px high this is 3 + 24 + 6 + 15 = 48.
    const int height = MoodCell::outset + int(cellHeight) + int(rowSpacing) + dateRowHeight();
    return {2 * MoodCell::outset, height};
}

void MoodStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    painter.setFont(Typography::small());
    painter.setPen(Palette::inkSoft().resolve(dark));
    const QRectF row(MoodCell::outset, MoodCell::outset + cellHeight + rowSpacing,
                     width() - 2 * MoodCell::outset, dateRowHeight());
    const int line = Qt::AlignVCenter | Qt::TextSingleLine;
    painter.drawText(row, line | Qt::AlignRight, todayText());
    painter.drawText(row, line | Qt::AlignLeft, m_firstDay);
}

void MoodStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCells();
}

void MoodStrip::placeCells()
{
    const QList<QRectF> blocks = cellRects(m_cells.size(), width() - 2 * MoodCell::outset);
    for (qsizetype index = 0; index < m_cells.size(); ++index) {
        // place() makes each widget larger than its block by the outset, so this shift puts the
        // first cell's widget at the strip's own edge, not beyond it.
        m_cells[index]->place(blocks[index].translated(MoodCell::outset, MoodCell::outset));
    }
}

int MoodStrip::dateRowHeight() const
{
    return int(std::ceil(QFontMetricsF(Typography::small()).height()));
}

} // namespace jg
