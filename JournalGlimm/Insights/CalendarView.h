#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Insights/Insights.h"

#include <functional>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QScrollArea>

class QPropertyAnimation;
class QTimer;

namespace jg {

class AppModel;
class MonthCard;
class TrendsView;

// The calendar page: the month card and, below it, the trends card, in one
// centred column on a scrolling page through which the window's background
// shows. The page owns the shown month (a new page starts at the current
// one), takes month requests from the model, scrolls to the trends card on
// request, and works out the day map and `now` once per refresh (when the
// entries change and when the day does) for both cards.
class CalendarView final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int columnWidth = 720;
    static constexpr int sideMargin = 32;
    static constexpr int topMargin = 20;
    static constexpr int bottomMargin = 32;
    static constexpr int trendsGap = 20;
    // After the first show with --calendar-trends, and after a request.
    static constexpr int launchScrollDelay = 300;
    static constexpr int requestScrollDelay = 150;
    static constexpr int scrollMilliseconds = 350;

    using OpenEntry = std::function<void(const QString& entryID)>;

    // The first instant of the month holding `date`; the start of its day
    // when the calendar gives the month no interval.
    static QDateTime monthStart(const QDateTime& date, const CalendarContext& calendar);

    CalendarView(AppModel& model, OpenEntry openEntry, QWidget* parent = nullptr);
    ~CalendarView() override;

    const QDateTime& month() const { return m_month; }
    // Shows another month; only the month card is redrawn.
    void setMonth(const QDateTime& month);
    // Takes the model's pending month request, if any, and clears it.
    void applyRequestedMonth();

    // Reads the clock and the entries again and hands both cards the result.
    void refresh();
    const QDateTime& now() const { return m_now; }
    const QHash<QDateTime, Insights::DayAggregate>& dayMap() const { return m_dayMap; }

    // Brings the trends card's bottom to the bottom of the visible area.
    void scrollToTrends(bool animated);

    MonthCard* monthCard() const { return m_monthCard; }
    TrendsView* trends() const { return m_trends; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void appear();
    void trendsRequested();

    AppModel& m_model;
    OpenEntry m_openEntry;
    QDateTime m_month;
    QDateTime m_now;
    QHash<QDateTime, Insights::DayAggregate> m_dayMap;
    MonthCard* m_monthCard;
    TrendsView* m_trends;
    QTimer* m_refreshSoon;
    QPropertyAnimation* m_scroll;
    bool m_appearing = false;
    bool m_appeared = false;
    qint64 m_seenTrendsRequest = 0;
};

} // namespace jg
