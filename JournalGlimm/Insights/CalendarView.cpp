#include "JournalGlimm/Insights/CalendarView.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Insights/AppInsights.h"
#include "JournalGlimm/Insights/MonthCard.h"
#include "JournalGlimm/Insights/TrendsView.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Style/BleedingItem.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/PaperCard.h"

#include <QHBoxLayout>
#include <QtMath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace jg {

QDateTime CalendarView::monthStart(const QDateTime& date, const CalendarContext& calendar)
{
    if (const std::optional<DateInterval> month = calendar.monthInterval(date)) {
        return month->start;
    }
    return calendar.startOfDay(date);
}

CalendarView::CalendarView(AppModel& model, OpenEntry openEntry, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_openEntry(std::move(openEntry)), m_now(model.clock().now()),
      m_refreshSoon(new QTimer(this)), m_scroll(new QPropertyAnimation(verticalScrollBar(), "value", this))
{
    const OpenEntry open = [this](const QString& entryID) {
        if (m_openEntry) {
            m_openEntry(entryID);
        }
    };
    m_month = monthStart(m_now, model.dayClock().calendar());
    m_monthCard = new MonthCard(
        model, [this](const QDateTime& month) { setMonth(month); }, open);
    m_trends = new TrendsView(model);
    m_trends->setOpenEntry(open);

    // The window's background shows through the page.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    // The column is a layout, not a widget, so the cards' shadows may reach
    // past it (a widget would clip them): the paper lines up with the column
    // and the gap between the cards is the paper's.
    auto* cards = new QVBoxLayout;
    cards->setSpacing(trendsGap);
    for (PaperCard* card : {static_cast<PaperCard*>(m_monthCard), static_cast<PaperCard*>(m_trends)}) {
        card->setParent(page);
        const QMarginsF shadow = PaperCard::shadowMargins(card->look());
        const QMargins room(qCeil(shadow.left()), qCeil(shadow.top()), qCeil(shadow.right()),
                            qCeil(shadow.bottom()));
        card->setMaximumWidth(columnWidth + room.left() + room.right());
        cards->addItem(new BleedingItem(card, room));
    }
    cards->addStretch(1);
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(sideMargin, topMargin, sideMargin, bottomMargin);
    centred->addStretch();
    centred->addLayout(cards, 1);
    centred->addStretch();
    setWidget(page);
    // Set after setWidget, which turns it on.
    page->setAutoFillBackground(false);

    m_scroll->setDuration(scrollMilliseconds);
    m_scroll->setEasingCurve(QEasingCurve::InOutCubic);

    // Entries often change several at a time: one refresh for all of them.
    m_refreshSoon->setSingleShot(true);
    m_refreshSoon->setInterval(0);
    connect(m_refreshSoon, &QTimer::timeout, this, &CalendarView::refresh);
    connect(&model, &AppModel::entriesChanged, m_refreshSoon, qOverload<>(&QTimer::start));
    // A window left open over midnight shows the new day: today's cell, the
    // Today pill, "this month" and the last thirty days all follow now.
    connect(&model.dayClock(), &DayClock::dayChanged, this, &CalendarView::refresh);
    connect(&model, &AppModel::calendarMonthChanged, this, [this] {
        if (m_appeared) {
            applyRequestedMonth();
        }
    });
    connect(&model, &AppModel::calendarTrendsRequestChanged, this, &CalendarView::trendsRequested);
    refresh();
}

CalendarView::~CalendarView() = default;

void CalendarView::setMonth(const QDateTime& month)
{
    m_month = month;
    m_monthCard->setMonth(month);
}

void CalendarView::applyRequestedMonth()
{
    const std::optional<QDateTime> requested = m_model.calendarMonth();
    if (!requested) {
        return;
    }
    setMonth(monthStart(*requested, m_model.dayClock().calendar()));
    m_model.setCalendarMonth(std::nullopt);
}

void CalendarView::refresh()
{
    m_refreshSoon->stop();
    const CalendarContext calendar = m_model.dayClock().calendar();
    m_now = m_model.clock().now();
    m_dayMap = AppInsights::dayMap(m_model.entries(), calendar);
    m_monthCard->setDays(m_dayMap, m_now);
    m_trends->setDays(m_dayMap, m_now);
}

void CalendarView::scrollToTrends(bool animated)
{
    QScrollBar* bar = verticalScrollBar();
    // The paper's bottom, not the widget's: the widget reaches on into the shadow.
    const int bottom = m_trends->mapTo(widget(), m_trends->cardRect().bottomLeft().toPoint()).y();
    const int target = std::clamp(bottom - viewport()->height(), bar->minimum(), bar->maximum());
    m_scroll->stop();
    if (!animated || Motion::reduced()) {
        bar->setValue(target);
        return;
    }
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

void CalendarView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (m_appeared || m_appearing) {
        return;
    }
    // The first appearance is taken once the update that showed the page is
    // over: a trends request raised in that same update is then only the
    // counter's starting value.
    m_appearing = true;
    QTimer::singleShot(0, this, &CalendarView::appear);
}

void CalendarView::appear()
{
    m_appeared = true;
    m_seenTrendsRequest = m_model.calendarTrendsRequest();
    applyRequestedMonth();
    if (m_model.launchOptions().calendarTrends) {
        QTimer::singleShot(launchScrollDelay, this, [this] { scrollToTrends(false); });
    }
}

void CalendarView::trendsRequested()
{
    const qint64 request = m_model.calendarTrendsRequest();
    if (!m_appeared || request == m_seenTrendsRequest) {
        return;
    }
    m_seenTrendsRequest = request;
    QTimer::singleShot(requestScrollDelay, this, [this] { scrollToTrends(true); });
}

} // namespace jg
