#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Insights/Insights.h"

#include <functional>
#include <optional>
#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QStringList>

namespace jg {

// One day of the calendar's month grid: its number, a count badge when it
// has several entries, the dot of its dominant mood, a soft fill when it has
// entries and an accent border for today. A day outside the shown month is
// drawn faintly but behaves like the others. A day with entries is a button
// that opens its earliest entry and lists its titles as the tooltip; a day
// without is disabled.
class DayCell final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int height = 54;
    static constexpr double radius = 9;
    static constexpr double sidePadding = 7;
    static constexpr double verticalPadding = 6;
    static constexpr double numberSize = 12;
    static constexpr double badgeTextSize = 9.5;
    static constexpr double badgePadding = 4;
    static constexpr double badgeMinimum = 15;
    static constexpr double badgeFill = 0.14;
    static constexpr double moodSize = 10;
    static constexpr double moodBelow = 2;
    static constexpr double restingFill = 0.7;
    static constexpr double emptyHoverFill = 0.35;
    static constexpr double todayBorder = 1.5;
    static constexpr double hoverBorder = 1;
    static constexpr double hoverBorderOpacity = 0.35;
    static constexpr double outsideOpacity = 0.38;

    struct Border {
        double width = 0;
        QColor color;

        bool operator==(const Border&) const = default;
    };
    // What the cell paints with, for one appearance.
    struct Look {
        std::optional<QColor> fill;
        std::optional<Border> border;
        double opacity = 1;
        QColor number;
        bool boldNumber = false;
        bool badge = false;

        bool operator==(const Look&) const = default;
    };

    DayCell(QDateTime day, bool inMonth, bool isToday, std::optional<Insights::DayAggregate> aggregate,
            QStringList titles, const CalendarContext& calendar, std::function<void()> action,
            QWidget* parent = nullptr);

    // Shows another day in this cell, as if it had been built for it: a month
    // step reuses the grid's cells instead of building new ones.
    void showDay(QDateTime day, bool inMonth, bool isToday, std::optional<Insights::DayAggregate> aggregate,
                 QStringList titles, const CalendarContext& calendar, std::function<void()> action);

    const QDateTime& day() const { return m_day; }
    bool inMonth() const { return m_inMonth; }
    bool isToday() const { return m_isToday; }
    bool hasEntries() const { return m_aggregate.has_value(); }
    const std::optional<Insights::DayAggregate>& aggregate() const { return m_aggregate; }
    const QStringList& titles() const { return m_titles; }
    bool isHovering() const { return m_hovering; }

    Look look(bool dark) const;
    // The spoken label: the date, "Today" for today, then for a day with
    // entries its count, its mood and its titles, joined with commas.
    QString accessibilityText() const;

    QSize sizeHint() const override { return {40, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void setHovering(bool hovering);

    QDateTime m_day;
    bool m_inMonth;
    bool m_isToday;
    std::optional<Insights::DayAggregate> m_aggregate;
    QStringList m_titles;
    CalendarContext m_calendar;
    std::function<void()> m_action;
    bool m_hovering = false;
};

} // namespace jg
