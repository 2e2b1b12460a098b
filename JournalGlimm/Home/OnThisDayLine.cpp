#include "JournalGlimm/Home/OnThisDayLine.h"

#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/TodayLink.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Style/Palette.h"

#include <algorithm>
#include <QFontMetricsF>

namespace jg {

QString OnThisDayLine::leadIn(const Entry& entry, const QTimeZone& timeZone)
{
    // A plain number: "2021", never "2,021".
    const QString year = QString::number(entry.createdAt.toTimeZone(timeZone).date().year());
    return L10n::format(QStringLiteral("On this day in %@"), year);
}

OnThisDayLine::OnThisDayLine(const Entry& entry, const QString& title, QWidget* parent)
    : QWidget(parent), m_leadIn(new HomeText(Palette::inkSoft(), HomeFonts::entryNote(), this)),
      m_link(new TodayLink(QString(), this))
{
    m_leadIn->setMaximumLines(1);
    m_leadIn->setAlignment(Qt::AlignLeft);
    // The link speaks for the row.
    m_leadIn->setAccessibleName(QString());
    m_link->setWidest(widest);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_link, &QAbstractButton::clicked, this, &OnThisDayLine::clicked);
    setEntry(entry, title);
}

void OnThisDayLine::setEntry(const Entry& entry, const QString& title)
{
    m_entryID = entry.id;
    m_leadIn->setText(leadIn(entry));
    m_leadIn->setAccessibleName(QString());
    m_link->setTitle(title);
    m_link->setToolTip(TimeText::fullDate(entry.createdAt));
    m_link->setAccessibleName(m_leadIn->text() + QLatin1Char(' ') + title);
    updateGeometry();
    place();
}

QSize OnThisDayLine::sizeHint() const
{
    const QSize lead = m_leadIn->sizeHint();
    const QSize link = m_link->sizeHint();
    const int width = std::min(widest, lead.width() + spacing + link.width());
    return {width, std::max(lead.height(), link.height())};
}

QSize OnThisDayLine::minimumSizeHint() const
{
    return {m_leadIn->sizeHint().width() + spacing + m_link->minimumSizeHint().width(), sizeHint().height()};
}

void OnThisDayLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void OnThisDayLine::place()
{
    // Both parts share the first baseline: the fonts are one size, so their
    // tops line up.
    const QSize lead = m_leadIn->sizeHint();
    const int linkWidth = std::max(0, std::min(m_link->sizeHint().width(), width() - lead.width() - spacing));
    const int used = lead.width() + spacing + linkWidth;
    const int left = std::max(0, (width() - used) / 2);
    m_leadIn->setGeometry(left, 0, lead.width(), lead.height());
    m_link->setGeometry(left + lead.width() + spacing, 0, linkWidth, m_link->sizeHint().height());
}

} // namespace jg
