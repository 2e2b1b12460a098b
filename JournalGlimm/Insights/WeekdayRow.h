#pragma once

#include "JournalCore/Entries/CalendarContext.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

namespace jg {

// The weekday names over the calendar's grid, short and upper-cased in the
// interface language, beginning on the calendar's first weekday and centred
// in columns that line up with the grid's. A screen reader skips the row:
// each day cell says its own date.
class WeekdayRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr double textSize = 11;
    static constexpr double tracking = 1;
    // Between the columns of the row and of the grid below it.
    static constexpr double columnSpacing = 6;

    // The short stand-alone weekday names in the interface language, the
    // first being the calendar's first weekday.
    static QStringList symbols(const CalendarContext& calendar);
    // Seven equal columns across `width`, `spacing` apart: the grid uses the
    // same, so names and days line up.
    static QList<QRectF> columns(double width, double spacing, double height);

    explicit WeekdayRow(const CalendarContext& calendar, QWidget* parent = nullptr);

    // The names as shown.
    const QStringList& texts() const { return m_texts; }
    void setCalendar(const CalendarContext& calendar);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_texts;
};

} // namespace jg
