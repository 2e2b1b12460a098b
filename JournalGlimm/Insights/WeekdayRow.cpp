/*
 * Draws the weekday names and works out the columns they stand in. setCalendar() turns the
 * calendar into upper-cased names kept in m_texts, and paintEvent() centres them in columns() for
 * the current size. symbols() and columns() use no state of a row, so other code can call them
 * without one.
 */
#include "JournalGlimm/Insights/WeekdayRow.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

constexpr int dayCount = 7;

QFont rowFont()
{
    QFont font = Typography::systemFont(WeekdayRow::textSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, WeekdayRow::tracking);
    return font;
}

} // namespace

QStringList WeekdayRow::symbols(const CalendarContext& calendar)
{
    // 1 January 2023 was a Sunday: the names are read from Sunday on.
    const QDateTime sunday(QDate(2023, 1, 1), QTime(12, 0), QTimeZone::utc());
    const DatePattern shortName(QStringLiteral("ccc"), L10n::localeId());
    QStringList fromSunday;
    for (int day = 0; day < dayCount; ++day) {
        // Formatted in the zone `sunday` was built in, so the date cannot slip to a neighbouring
        // day.
        fromSunday.append(shortName.format(sunday.addDays(day), QTimeZone::utc()));
    }
    QStringList rotated;
    // firstWeekday() counts from 1 for Sunday. With 2, Monday, `first` is 1, and the last index
    // takes (6 + 1) % 7 = 0, Sunday.
    const int first = calendar.firstWeekday() - 1;
    for (int index = 0; index < dayCount; ++index) {
        rotated.append(fromSunday[(index + first) % dayCount]);
    }
    return rotated;
}

QList<QRectF> WeekdayRow::columns(double width, double gap, double height)
{
    // A width smaller than the six gaps gives empty columns, not negative ones.
    const double columnWidth = std::max(0.0, (width - gap * (dayCount - 1)) / dayCount);
    QList<QRectF> rects;
    for (int index = 0; index < dayCount; ++index) {
        // Whole pixels, so neighbouring cells part by the same gap.
        const double left = std::round(index * (columnWidth + gap));
        // Rounds edges, not widths: at width 300 and gap 6 a column is 37.71 wide, so the first
        // runs from 0 to 38 and the second from 44 to 81.
        const double right = std::round(index * (columnWidth + gap) + columnWidth);
        rects.append(QRectF(left, 0, right - left, height));
    }
    return rects;
}

WeekdayRow::WeekdayRow(const CalendarContext& calendar, QWidget* parent) : QWidget(parent)
{
    AccessibleDecoration::hide(this);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCalendar(calendar);
}

void WeekdayRow::setCalendar(const CalendarContext& calendar)
{
    QStringList texts;
    for (const QString& symbol : symbols(calendar)) {
        texts.append(ICUText::upperCased(symbol, L10n::localeId()));
    }
    // Repaints only when the names really changed.
    if (texts != m_texts) {
        m_texts = texts;
        update();
    }
}

QSize WeekdayRow::sizeHint() const
{
    return {7 * 40, int(std::ceil(QFontMetricsF(rowFont()).height()))};
}

void WeekdayRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(rowFont());
    painter.setPen(Palette::inkSoft().resolve(StyleEnvironment::isDark(this)));
    const QList<QRectF> rects = columns(width(), columnSpacing, height());
    for (int index = 0; index < m_texts.size() && index < rects.size(); ++index) {
        painter.drawText(rects[index], Qt::AlignCenter, m_texts[index]);
    }
}

} // namespace jg
