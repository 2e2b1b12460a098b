#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Insights/Insights.h"

#include <functional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace jg {

class MoodCell;

// The last days of the trends card as a row of mood cells sharing the width
// equally, oldest first, over a date row: the oldest day at the leading end,
// "Today" at the trailing end. The date row is drawn, not read: every cell
// carries its own label.
//
// The widget reaches `MoodCell::outset` beyond the cells on every side but
// the bottom, room for today's outline and a growing cell; its host lays it
// out that much wider than the column.
class MoodStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr double cellHeight = 24;
    static constexpr double cellSpacing = 3;
    static constexpr double rowSpacing = 6;

    using OpenEntry = std::function<void(const QString& entryID)>;

    // The blocks of `count` cells sharing `width` with cellSpacing between
    // them, from the origin.
    static QList<QRectF> cellRects(qsizetype count, double width);
    // A cell's description: the day, then its mood and its count of entries,
    // or "No entry".
    static QString label(const Insights::DayMood& item, const QDateTime& now,
                         const CalendarContext& calendar);

    explicit MoodStrip(QWidget* parent = nullptr);

    // Shows `series` afresh: new cells, none hovered. A click on a day that
    // `dayMap` holds opens its earliest entry through `openEntry`.
    void setDays(const QList<Insights::DayMood>& series,
                 const QHash<QDateTime, Insights::DayAggregate>& dayMap, const QDateTime& now,
                 const CalendarContext& calendar, OpenEntry openEntry);

    const QList<MoodCell*>& cells() const { return m_cells; }
    // The date row's two ends.
    const QString& firstDayText() const { return m_firstDay; }
    QString todayText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCells();
    int dateRowHeight() const;

    QList<MoodCell*> m_cells;
    QString m_firstDay;
};

} // namespace jg
