/*
 * Shows a date as a large day number beside two lines, month with year above weekday. refresh()
 * turns the date into texts and keeps them in m_texts; sizeHint() and paintEvent() both pass those
 * to layout(), so the size asked for fits what is painted. Formatting happens only in texts(),
 * measuring only in layout().
 */
#include "JournalGlimm/Style/DayHeader.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

DayHeader::Texts DayHeader::texts(const QDateTime& date, const QTimeZone& timeZone)
{
    const QString monthYear = TimeText::monthYearFormatter().format(date, timeZone);
    const QString weekday = TimeText::weekdayFormatter().format(date, timeZone);
    // Plain ASCII digits with no leading zero, in every language.
    const QString day = QString::number(date.toTimeZone(timeZone).date().day());
    // The spoken text joins the formatters' output before upper-casing, in the order day, month
    // with year, weekday.
    return {day, ICUText::upperCased(monthYear, L10n::localeId()),
            ICUText::upperCased(weekday, L10n::localeId()),
            day + QStringLiteral(", ") + monthYear + QStringLiteral(", ") + weekday};
}

DayHeader::Layout DayHeader::layout(const Texts& texts)
{
    const QFontMetricsF number(Typography::dayNumber());
    const QFontMetricsF caps(Typography::journalCaps().font);
    const QSizeF day(std::ceil(number.horizontalAdvance(texts.day)), std::ceil(number.height()));
    const double lineHeight = std::ceil(caps.height());
    // Both lines get the width of the wider one, rounded up to whole pixels.
    const double linesWidth =
        std::ceil(std::max(caps.horizontalAdvance(texts.monthYear), caps.horizontalAdvance(texts.weekday)));
    const double linesHeight = 2 * lineHeight + lineSpacing;
    const double height = std::max(day.height(), linesHeight);

    Layout layout;
    layout.day = QRectF(QPointF(0, (height - day.height()) / 2), day);
    const double linesX = day.width() + spacing;
    const double linesY = (height - linesHeight) / 2;
    layout.monthYear = QRectF(linesX, linesY, linesWidth, lineHeight);
    layout.weekday = QRectF(linesX, linesY + lineHeight + lineSpacing, linesWidth, lineHeight);
    layout.size = QSizeF(linesX + linesWidth, height);
    return layout;
}

DayHeader::DayHeader(QDateTime date, QTimeZone timeZone, QWidget* parent)
    : QWidget(parent), m_date(std::move(date)), m_timeZone(std::move(timeZone))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void DayHeader::setDate(const QDateTime& date)
{
    m_date = date;
    refresh();
}

void DayHeader::refresh()
{
    // The texts stay as made here until the next refresh(), so a change of interface language
    // shows only after another call.
    m_texts = texts(m_date, m_timeZone);
    setAccessibleName(m_texts.spoken);
    updateGeometry();
    update();
}

QSize DayHeader::sizeHint() const
{
    const QSizeF size = layout(m_texts).size;
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void DayHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(m_texts);
    const auto line = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(Typography::dayNumber());
    painter.setPen(Palette::ink().resolve(dark));
    painter.drawText(parts.day, line, m_texts.day);

    const Typography::CapsStyle caps = Typography::journalCaps();
    painter.setFont(caps.font);
    painter.setPen(caps.color.resolve(dark));
    painter.drawText(parts.monthYear, line, m_texts.monthYear);
    // The weekday keeps the font of the line above and differs only in colour.
    painter.setPen(Palette::accentText().resolve(dark));
    painter.drawText(parts.weekday, line, m_texts.weekday);
}

} // namespace jg
