/*
 * Builds the month card and fills it from three inputs: the shown month, the day map and now. The
 * header buttons do not change the month themselves; they send a request out through m_setMonth,
 * and the card follows once setMonth is called. setMonth and setDays both lead to refresh, which
 * rewrites title, today pill, weekday row, grid and totals from the stored fields. For the grid,
 * showGrid looks each day up in the day map and hands the result to a cell, reusing cells by
 * position.
 */
#include "JournalGlimm/Insights/MonthCard.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Insights/CalendarView.h"
#include "JournalGlimm/Insights/DayCell.h"
#include "JournalGlimm/Insights/MonthTitle.h"
#include "JournalGlimm/Insights/RoundIconButton.h"
#include "JournalGlimm/Insights/TagCountChip.h"
#include "JournalGlimm/Insights/TodayPill.h"
#include "JournalGlimm/Insights/WeekdayRow.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Streak.h"
#include "JournalGlimm/Style/StreakLabel.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

namespace jg {

namespace {

// The grid of day cells: rows of seven, 6 px apart each way, in the columns
// the weekday row uses.
class DayGrid final : public QWidget {
public:
    using QWidget::QWidget;

    // Five rows take 5 * 54 + 4 * 6 = 294 px, and no rows take 0 instead of -6. Cells are placed
    // here as well as on resize, because new rows in a grid of unchanged size bring no resize
    // event.
    void setRows(QList<QList<DayCell*>> rows)
    {
        m_rows = std::move(rows);
        const int count = int(m_rows.size());
        setFixedHeight(count == 0 ? 0 : count * DayCell::height + (count - 1) * MonthCard::rowSpacing);
        placeCells();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        placeCells();
    }

private:
    void placeCells()
    {
        const QList<QRectF> columns =
            WeekdayRow::columns(width(), WeekdayRow::columnSpacing, DayCell::height);
        for (int row = 0; row < m_rows.size(); ++row) {
            const int top = row * (DayCell::height + MonthCard::rowSpacing);
            for (int column = 0; column < m_rows[row].size() && column < columns.size(); ++column) {
                m_rows[row][column]->setGeometry(columns[column].translated(0, top).toRect());
            }
        }
    }

    // Only points at the cells, which belong to the grid widget as their parent. showGrid sets a
    // new list in the same pass that schedules leftover cells for deletion, so no pointer here
    // outlives its cell.
    QList<QList<DayCell*>> m_rows;
};

QFont statsFont()
{
    return Typography::systemFont(MonthCard::statsSize);
}

} // namespace

std::optional<QDateTime> MonthCard::stepped(const QDateTime& month, int months,
                                            const CalendarContext& calendar)
{
    const QDate date = calendar.date(month);
    if (!date.isValid()) {
        return std::nullopt;
    }
    // addMonths cuts a day the new month lacks, so 31 January plus 1 is 28 or 29 February.
    // monthStart then goes back to the first, so it does not matter which day the given month
    // points at.
    const QDate moved = date.addMonths(months);
    if (!moved.isValid()) {
        return std::nullopt;
    }
    return CalendarView::monthStart(calendar.startOfDay(moved), calendar);
}

QString MonthCard::monthName(const QDateTime& month, const CalendarContext& calendar)
{
    // LLLL is the form used without a day number, which some languages spell differently from
    // MMMM. Many write it in lower case, so French "mars" has to become "Mars".
    const QString name =
        DatePattern(QStringLiteral("LLLL"), L10n::localeId()).format(month, calendar.timeZone);
    return ICUText::titleCased(name, L10n::localeId());
}

// Goes through the whole day map and keeps the days inside the month's interval, so the
// neighbouring days that the grid also shows do not count. Without an interval the totals stay 0,
// which statsText words as no entries.
MonthCard::Stats MonthCard::monthStats(const QHash<QDateTime, Insights::DayAggregate>& dayMap,
                                       const QDateTime& month, const CalendarContext& calendar)
{
    Stats stats;
    const std::optional<DateInterval> interval = calendar.monthInterval(month);
    if (!interval) {
        return stats;
    }
    for (const Insights::DayAggregate& aggregate : dayMap) {
        if (interval->contains(aggregate.day)) {
            stats.count += aggregate.count;
            stats.duration += aggregate.duration;
        }
    }
    return stats;
}

QString MonthCard::statsText(const Stats& stats, const QString& monthName)
{
    if (stats.count == 0) {
        return L10n::format(QStringLiteral("No entries in %@"), monthName);
    }
    QStringList parts = {monthName, TagCountChip::countText(stats.count)};
    if (stats.duration > 0) {
        parts.append(TimeText::talkTime(stats.duration));
    }
    return parts.join(QStringLiteral(" · "));
}

MonthCard::MonthCard(AppModel& model, SetMonth setMonth, OpenEntry openEntry, QWidget* parent)
    : PaperCard(Look{.radius = 14, .shadow = true, .elevation = PaperElevation::page}, parent),
      m_model(model), m_setMonth(std::move(setMonth)), m_openEntry(std::move(openEntry)),
      m_now(model.clock().now()), m_title(new MonthTitle),
      m_previous(new RoundIconButton(QStringLiteral("chevron.left"),
                                     L10n::string(QStringLiteral("Previous month")), [this] { step(-1); })),
      m_today(new TodayPill([this] { showToday(); })),
      m_next(new RoundIconButton(QStringLiteral("chevron.right"), L10n::string(QStringLiteral("Next month")),
                                 [this] { step(1); })),
      m_weekdays(new WeekdayRow(model.dayClock().calendar())), m_grid(new DayGrid),
      m_gridFade(new Fade(m_grid, fadeSeconds, QEasingCurve::OutCubic)), m_rule(new QWidget),
      m_streak(new StreakLabel(QString())), m_stats(new TokenLabel(Palette::inkSoft(), statsFont()))
{
    m_month = CalendarView::monthStart(m_now, model.dayClock().calendar());
    // The page hands down the day map and the streak with it.
    m_streak->hide();

    auto* header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    header->addWidget(m_title);
    header->addSpacerItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    header->addWidget(m_previous);
    header->addWidget(m_today);
    header->addWidget(m_next);

    // An empty widget that reserves one pixel of height in the layout; paintEvent draws the line
    // at its geometry.
    m_rule->setFixedHeight(1);
    m_stats->setTextFormat(Qt::PlainText);
    m_stats->setWordWrap(false);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(footerSpacing);
    footer->addWidget(m_streak);
    footer->addSpacerItem(new QSpacerItem(footerRoom, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    footer->addWidget(m_stats);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(headerGap);
    column->addWidget(m_weekdays);
    column->addSpacing(weekdayGap);
    column->addWidget(m_grid);
    column->addSpacing(ruleAbove);
    column->addWidget(m_rule);
    column->addSpacing(ruleBelow);
    column->addLayout(footer);

    // The day map is still empty, so this shows a month of disabled cells until setDays is called.
    // m_shownMonth is still null, which makes this first pass count as a change of month.
    refresh();
}

MonthCard::~MonthCard() = default;

QStringList MonthCard::titles(const Insights::DayAggregate& aggregate) const
{
    QStringList titles;
    for (const QString& id : aggregate.entryIDs) {
        if (const std::optional<Entry> entry = m_model.entry(id)) {
            titles.append(EntryStatus::listedTitle(*entry));
        }
    }
    return titles;
}

void MonthCard::setMonth(const QDateTime& month)
{
    if (month != m_month) {
        m_month = month;
        refresh();
    }
}

void MonthCard::setDays(const QHash<QDateTime, Insights::DayAggregate>& dayMap, const QDateTime& now)
{
    m_dayMap = dayMap;
    m_now = now;
    // showStreak reads m_now, so it must come after the assignment above. refresh leaves it out,
    // since a month step does not change the streak.
    showStreak(m_model.dayClock().calendar());
    refresh();
}

void MonthCard::step(int months)
{
    if (const std::optional<QDateTime> moved = stepped(m_month, months, m_model.dayClock().calendar())) {
        m_setMonth(*moved);
    }
}

void MonthCard::showToday()
{
    m_setMonth(CalendarView::monthStart(m_now, m_model.dayClock().calendar()));
}

void MonthCard::refresh()
{
    const CalendarContext calendar = m_model.dayClock().calendar();
    const QString name = monthName(m_month, calendar);
    m_title->setTexts(name, QString::number(calendar.date(m_month).year()));
    const QDate shown = calendar.date(m_month);
    const QDate current = calendar.date(m_now);
    // Disabled only while the month of now is shown. The year counts too: March 2024 and March
    // 2025 have the same month number but differ.
    m_today->setEnabled(shown.year() != current.year() || shown.month() != current.month());
    m_weekdays->setCalendar(calendar);
    // Compared before m_shownMonth is overwritten. When setDays refreshes the same month this is
    // false, so the days change without a fade.
    const bool monthChanged = m_month != m_shownMonth;
    m_shownMonth = m_month;
    showGrid(calendar, monthChanged);
    m_stats->setText(statsText(monthStats(m_dayMap, m_month, calendar), name));
}

QRectF MonthCard::ruleRect() const
{
    return m_rule->geometry();
}

void MonthCard::paintEvent(QPaintEvent* event)
{
    PaperCard::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(ruleRect(), Palette::rule().resolve(StyleEnvironment::isDark(this)));
}

void MonthCard::showGrid(const CalendarContext& calendar, bool monthChanged)
{
    // The cells of the last grid show the new month's days: building a
    // month's worth of buttons on every step costs more than a frame.
    const QList<DayCell*> kept = std::exchange(m_cells, {});
    // Days are matched by exact instant, here and in m_dayMap, so the weeks, the map's keys and
    // startOfDay have to agree on the first instant of a day.
    const QDateTime today = calendar.startOfDay(m_now);
    const QDate month = calendar.date(m_month);
    QList<QList<DayCell*>> rows;
    for (const QList<QDateTime>& week : Insights::weeks(m_month, calendar)) {
        QList<DayCell*> row;
        for (const QDateTime& day : week) {
            const QDate date = calendar.date(day);
            const bool inMonth = date.year() == month.year() && date.month() == month.month();
            const auto found = m_dayMap.constFind(day);
            // Stays empty for a day without entries, which disables the cell.
            std::optional<Insights::DayAggregate> aggregate;
            std::function<void()> action;
            QStringList dayTitles;
            if (found != m_dayMap.constEnd()) {
                aggregate = *found;
                dayTitles = titles(*found);
                // The id is copied into the action because found points into m_dayMap, which
                // setDays replaces while a cell may still hold the action.
                action = [this, entryID = found->firstEntryID()] {
                    if (m_openEntry) {
                        m_openEntry(entryID);
                    }
                };
            }
            DayCell* cell = nullptr;
            // m_cells starts empty and grows by one per day, so its size is the index of the next
            // kept cell. Going from 35 days to 42 reuses 35 cells and builds 7.
            if (m_cells.size() < kept.size()) {
                cell = kept.at(m_cells.size());
                cell->showDay(day, inMonth, day == today, std::move(aggregate), std::move(dayTitles),
                              calendar, std::move(action));
            } else {
                cell = new DayCell(day, inMonth, day == today, std::move(aggregate), std::move(dayTitles),
                                   calendar, std::move(action), m_grid);
                // A child added to a parent that is already visible stays hidden until it is
                // shown.
                cell->show();
            }
            row.append(cell);
            m_cells.append(cell);
        }
        rows.append(row);
    }
    // A month with fewer weeks leaves cells over. Later, not now: the click
    // that led here may still be running in one of them.
    for (qsizetype index = m_cells.size(); index < kept.size(); ++index) {
        // Hidden at once, as the deletion waits for the event loop and the cell would stay visible
        // at its old place until then.
        kept.at(index)->hide();
        kept.at(index)->deleteLater();
    }
    static_cast<DayGrid*>(m_grid)->setRows(rows);

    if (monthChanged) {
        // Another month replaces the grid: it fades in, at once under reduced
        // motion or while the card is not on screen.
        m_gridFade->setShown(false, false);
        m_gridFade->setShown(true, true);
    }
}

void MonthCard::showStreak(const CalendarContext& calendar)
{
    // Takes the entries from the model, not from the day map. Without a sentence the text is
    // cleared and the label hidden, so no earlier streak stays in the footer.
    const std::optional<QString> sentence =
        Streak::sentence(Insights::streak(m_model.entries(), m_now, calendar));
    m_streak->setText(sentence.value_or(QString()));
    m_streak->setVisible(sentence.has_value());
}

} // namespace jg
