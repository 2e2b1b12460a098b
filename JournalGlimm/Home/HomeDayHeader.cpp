#include "JournalGlimm/Home/HomeDayHeader.h"

#include "JournalGlimm/Home/DayStar.h"
#include "JournalGlimm/Style/DayHeader.h"

namespace jg {

QRectF HomeDayHeader::dayNumberFrame(const QDateTime& date, const QTimeZone& timeZone)
{
    // The same text in the same font as the number shown, so the frame is
    // exactly its size.
    return DayHeader::layout(DayHeader::texts(date, timeZone)).day;
}

QRectF HomeDayHeader::starFrame(const QDateTime& date, const QTimeZone& timeZone)
{
    const QRectF day = dayNumberFrame(date, timeZone);
    const QPointF topTrailing = day.topRight() + QPointF(starRight, starDown);
    return QRectF(topTrailing.x() - DayStar::side, topTrailing.y(), DayStar::side, DayStar::side);
}

HomeDayHeader::HomeDayHeader(const Inputs& inputs, QTimeZone timeZone, QWidget* parent)
    : QWidget(parent), m_inputs(inputs), m_timeZone(std::move(timeZone)),
      m_header(new DayHeader(inputs.date, m_timeZone, this)), m_star(new DayStar(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    place();
    m_star->setShown(inputs.hasEntry && inputs.showsStar, false);
}

void HomeDayHeader::setInputs(const Inputs& inputs, bool animated)
{
    if (inputs == m_inputs) {
        return;
    }
    // The page passes the time of each render; only a new day redraws the date.
    const bool newDay =
        inputs.date.toTimeZone(m_timeZone).date() != m_inputs.date.toTimeZone(m_timeZone).date();
    m_inputs = inputs;
    if (newDay) {
        m_header->setDate(inputs.date);
        place();
        updateGeometry();
    }
    m_star->setShown(inputs.hasEntry && inputs.showsStar, animated);
}

void HomeDayHeader::place()
{
    m_header->setGeometry(QRect(QPoint(0, 0), m_header->sizeHint()));
    m_star->setStarFrame(starFrame(m_inputs.date, m_timeZone));
    m_star->raise();
}

QSize HomeDayHeader::sizeHint() const
{
    return m_header->sizeHint();
}

} // namespace jg
