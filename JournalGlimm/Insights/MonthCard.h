#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Insights/Insights.h"
#include "JournalGlimm/Style/PaperCard.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

class QLabel;

namespace jg {

class AppModel;
class DayCell;
class Fade;
class MonthTitle;
class RoundIconButton;
class StreakLabel;
class TodayPill;
class WeekdayRow;

// The calendar page's month: a header with the month's name and year and the
// controls that move it, the weekday names, a grid of day cells (the
// neighbouring months' days fill the first and last week), a hairline and a
// footer with the streak and the month's totals. The page owns the month and
// hands down the day map and the moment `now`; the card asks the page to
// move the month through `setMonth`.
class MonthCard : public PaperCard {
    Q_OBJECT

public:
    static constexpr int padding = 32;
    static constexpr int headerSpacing = 8;
    static constexpr int headerGap = 20;
    static constexpr int titleRoom = 12;
    static constexpr int weekdayGap = 8;
    static constexpr int rowSpacing = 6;
    static constexpr int ruleAbove = 20;
    static constexpr int ruleBelow = 12;
    static constexpr int footerSpacing = 12;
    static constexpr int footerRoom = 8;
    static constexpr double statsSize = 12;
    static constexpr double fadeSeconds = 0.18;

    using OpenEntry = std::function<void(const QString& entryID)>;
    using SetMonth = std::function<void(const QDateTime& month)>;

    // The month's totals: its live entries and their recorded seconds.
    struct Stats {
        qint64 count = 0;
        double duration = 0;

        bool operator==(const Stats&) const = default;
    };

    // The month `months` months from `month` (January − 1 is December of the
    // year before), at its first instant; nothing when the calendar cannot
    // say.
    static std::optional<QDateTime> stepped(const QDateTime& month, int months,
                                            const CalendarContext& calendar);
    // The stand-alone month name in the interface language, capitalised.
    static QString monthName(const QDateTime& month, const CalendarContext& calendar);
    static Stats monthStats(const QHash<QDateTime, Insights::DayAggregate>& dayMap, const QDateTime& month,
                            const CalendarContext& calendar);
    // "March · 3 entries · 12 min"; "No entries in March" for none.
    static QString statsText(const Stats& stats, const QString& monthName);

    MonthCard(AppModel& model, SetMonth setMonth, OpenEntry openEntry, QWidget* parent = nullptr);
    ~MonthCard() override;

    // The titles a day's cell lists, in the order of its entries; an id
    // without a loaded entry adds none.
    QStringList titles(const Insights::DayAggregate& aggregate) const;

    const QDateTime& month() const { return m_month; }
    const QDateTime& now() const { return m_now; }
    // What the page hands down; each redraws the card.
    void setMonth(const QDateTime& month);
    void setDays(const QHash<QDateTime, Insights::DayAggregate>& dayMap, const QDateTime& now);

    // The header's moves: a month back or on, and back to the month of now.
    void step(int months);
    void showToday();

    void refresh();

    MonthTitle* title() const { return m_title; }
    RoundIconButton* previousButton() const { return m_previous; }
    TodayPill* todayPill() const { return m_today; }
    RoundIconButton* nextButton() const { return m_next; }
    WeekdayRow* weekdayRow() const { return m_weekdays; }
    QWidget* grid() const { return m_grid; }
    const QList<DayCell*>& cells() const { return m_cells; }
    StreakLabel* streakLabel() const { return m_streak; }
    QLabel* statsLabel() const { return m_stats; }
    // The hairline between grid and footer, in the card's coordinates.
    QRectF ruleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showGrid(const CalendarContext& calendar, bool monthChanged);
    void showStreak(const CalendarContext& calendar);

    AppModel& m_model;
    SetMonth m_setMonth;
    OpenEntry m_openEntry;
    QDateTime m_month;
    QDateTime m_now;
    QHash<QDateTime, Insights::DayAggregate> m_dayMap;
    QDateTime m_shownMonth;

    MonthTitle* m_title;
    RoundIconButton* m_previous;
    TodayPill* m_today;
    RoundIconButton* m_next;
    WeekdayRow* m_weekdays;
    QWidget* m_grid;
    Fade* m_gridFade;
    QWidget* m_rule;
    StreakLabel* m_streak;
    QLabel* m_stats;
    QList<DayCell*> m_cells;
};

} // namespace jg
