/*
 * Draws one day of a month grid and runs an action when a day with entries is clicked. Both a new
 * cell and a reused one get their day through showDay, which stores the state and derives from it
 * whether the button is enabled, its focus, tooltip, spoken label and cursor. Enter and leave
 * events then change only the hover flag. For painting, look turns this state into colours and
 * flags, and paintEvent lays them out from the fill up to the border.
 */
#include "JournalGlimm/Insights/DayCell.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalGlimm/Insights/TagCountChip.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/MoodDotShape.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

DayCell::DayCell(QDateTime day, bool inMonth, bool isToday, std::optional<Insights::DayAggregate> aggregate,
                 QStringList titles, const CalendarContext& calendar, std::function<void()> action,
                 QWidget* parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // One connection for the cell's life; the action it runs changes with the day.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (hasEntries() && m_action) {
            // A copy: the action may step the month, which shows another day here.
            const std::function<void()> running = m_action;
            running();
        }
    });
    showDay(std::move(day), inMonth, isToday, std::move(aggregate), std::move(titles), calendar,
            std::move(action));
}

// The members are replaced before the button's state is derived, because hasEntries and
// accessibilityText read the members and not the arguments.
void DayCell::showDay(QDateTime day, bool inMonth, bool isToday,
                      std::optional<Insights::DayAggregate> aggregate, QStringList titles,
                      const CalendarContext& calendar, std::function<void()> action)
{
    // A pointer resting over the cell while the month changes (by key or
    // from the palette) hovered the day that was here, not this one: only
    // entering the cell again hovers it.
    if (day != m_day) {
        m_hovering = false;
    }
    m_day = std::move(day);
    m_inMonth = inMonth;
    m_isToday = isToday;
    m_aggregate = std::move(aggregate);
    m_titles = std::move(titles);
    m_calendar = calendar;
    m_action = std::move(action);
    setEnabled(hasEntries());
    // Tab stops only at days that can be opened. A click moves no focus here, as TabFocus leaves
    // clicks out.
    setFocusPolicy(hasEntries() ? Qt::TabFocus : Qt::NoFocus);
    setToolTip(m_titles.join(QLatin1Char('\n')));
    setAccessibleName(accessibilityText());
    if (hasEntries()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    update();
}

// Works from the stored state without drawing. A day without entries that is neither today nor
// hovered keeps fill and border unset, and paintEvent skips both.
DayCell::Look DayCell::look(bool dark) const
{
    Look look;
    const QColor deep = Palette::paperDeep().resolve(dark);
    if (hasEntries()) {
        look.fill = Palette::withOpacity(deep, m_hovering ? 1.0 : restingFill);
    } else if (m_hovering) {
        look.fill = Palette::withOpacity(deep, emptyHoverFill);
    }
    // Today wins over hover: a hovered today keeps its full accent border of 1.5, and with entries
    // shows the hover only through the fill, which goes from 0.7 to 1.0.
    if (m_isToday) {
        look.border = Border{todayBorder, Palette::accent().resolve(dark)};
    } else if (hasEntries() && m_hovering) {
        look.border =
            Border{hoverBorder, Palette::withOpacity(Palette::accent().resolve(dark), hoverBorderOpacity)};
    }
    look.opacity = m_inMonth ? 1.0 : outsideOpacity;
    look.boldNumber = m_isToday;
    look.number = m_isToday      ? Palette::accentText().resolve(dark)
                  : hasEntries() ? Palette::ink().resolve(dark)
                                 : Palette::inkSoft().resolve(dark);
    // A single entry gets no badge: count 1 gives false, 2 gives true. hasEntries comes first
    // because an empty m_aggregate must not be read.
    look.badge = hasEntries() && m_aggregate->count > 1;
    return look;
}

QString DayCell::accessibilityText() const
{
    QStringList parts;
    // The calendar's own time zone is needed here: m_day is an instant, and another zone could
    // print the day before or after.
    parts.append(
        DatePattern::bestFor(QStringLiteral("MMMMd"), L10n::localeId()).format(m_day, m_calendar.timeZone));
    if (m_isToday) {
        parts.append(L10n::string(QStringLiteral("Today")));
    }
    if (m_aggregate) {
        parts.append(TagCountChip::countText(m_aggregate->count));
        if (m_aggregate->dominantMood) {
            parts.append(L10n::string(QStringLiteral("Mood")) + QStringLiteral(": ") +
                         MoodText::display(*m_aggregate->dominantMood));
        }
        parts.append(m_titles);
    }
    return parts.join(QStringLiteral(", "));
}

void DayCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Look paint = look(dark);
    const QRectF shape = rect();
    // Applies to everything drawn below, border included, so a day outside the month fades to 0.38
    // as a whole.
    painter.setOpacity(paint.opacity);
    if (paint.fill) {
        painter.fillPath(ContinuousCorners::roundedRect(shape, radius), *paint.fill);
    }

    const QRectF content = shape.adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    QFont numberFont = Typography::systemFont(numberSize, paint.boldNumber ? QFont::DemiBold : QFont::Normal);
    painter.setFont(numberFont);
    painter.setPen(paint.number);
    const QString number = QString::number(m_calendar.date(m_day).day());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignTop, number);

    if (paint.badge) {
        const QFont badgeFont = Typography::systemFont(badgeTextSize, QFont::DemiBold);
        const QString count = QString::number(m_aggregate->count);
        const QFontMetricsF metrics(badgeFont);
        // A count 6 px wide gives 6 + 8 = 14, raised to the minimum of 15; one 12 px wide gives
        // 20. The right edge is fixed, so a wider badge grows to the left, towards the day's
        // number.
        const double width =
            std::max(badgeMinimum, std::ceil(metrics.horizontalAdvance(count)) + 2 * badgePadding);
        const double badgeHeight = std::max(badgeMinimum, std::ceil(metrics.height()));
        const QRectF badge(content.right() - width, content.top(), width, badgeHeight);
        painter.fillPath(ContinuousCorners::capsule(badge),
                         Palette::withOpacity(Palette::accent().resolve(dark), badgeFill));
        painter.setFont(badgeFont);
        painter.setPen(Palette::accentText().resolve(dark));
        painter.drawText(badge, Qt::AlignCenter, count);
    }

    if (m_aggregate) {
        // Measured from the bottom: at a height of 54 the content ends at 48, so the dot spans 36
        // to 46. A day whose entries have no dominant mood still gets here, with an empty
        // optional.
        const QRectF dot(content.center().x() - moodSize / 2, content.bottom() - moodBelow - moodSize,
                         moodSize, moodSize);
        MoodDotShape::paint(painter, dot, m_aggregate->dominantMood, dark);
    }

    if (paint.border) {
        painter.fillPath(ContinuousCorners::border(shape, radius, paint.border->width), paint.border->color);
    }
}

void DayCell::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void DayCell::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

bool DayCell::hitButton(const QPoint& position) const
{
    return ContinuousCorners::roundedRect(rect(), radius).contains(QPointF(position) + QPointF(0.5, 0.5));
}

void DayCell::setHovering(bool hovering)
{
    // Only a day that can be opened answers the pointer.
    hovering = hovering && hasEntries();
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}

} // namespace jg
