#pragma once

#include "JournalCore/Entries/CalendarContext.h"

#include <functional>
#include <memory>
#include <QDate>
#include <QObject>

namespace jg {

class ModelClock;

// Tells when the local day changes: at each local midnight on the model's
// clock, and after anything that may have moved the day without a midnight
// passing on the continuous clock (a wake, the application coming back to
// the front). Views and controllers that show "this week" or "this month"
// follow it, so a new day is seen without a restart. GUI thread only.
class DayClock final : public QObject {
    Q_OBJECT

public:
    using CalendarSource = std::function<CalendarContext()>;

    explicit DayClock(std::shared_ptr<ModelClock> clock, QObject* parent = nullptr);
    ~DayClock() override;

    // The calendar (time zone, first weekday) that days are counted in; the
    // user's current one by default. Setting it checks the day again.
    CalendarContext calendar() const { return m_calendar(); }
    void setCalendarSource(CalendarSource source);

    QDate today() const { return m_today; }

    // Plans the first midnight; nothing is planned on the clock before.
    // Later calls change nothing.
    void start();

    // Reads the date again, tells dayChanged when it differs and plans the
    // next midnight. Safe to call at any time.
    void check();

signals:
    void dayChanged();

private:
    void scheduleMidnight();

    std::shared_ptr<ModelClock> m_clock;
    CalendarSource m_calendar = CalendarContext::current;
    QDate m_today;
    quint64 m_wake = 0;
    bool m_wakePlanned = false;
    bool m_started = false;
};

} // namespace jg
