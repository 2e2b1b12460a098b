/*
 * Works out the month's summary and the streak, and shows them as two labels under a thin rule.
 * refresh() gathers the numbers, content() decides which of them are worth showing, and the labels
 * are filled from that result. It runs once on construction and again when the entry list changes
 * or its loaded state does. When content() gives nothing, the whole footer is hidden.
 */
#include "JournalGlimm/Sidebar/MonthFooter.h"

#include "JournalCore/Insights/Insights.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Sidebar/FilterChipBar.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StreakLabel.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStringList>

namespace jg {

std::optional<MonthFooter::Content> MonthFooter::content(const EntryStats& month, qint64 streak)
{
    // No entries and a streak of 1 give nothing; no entries and a streak of 2 give the streak
    // alone; 3 entries and a streak of 1 give the statistics alone.
    if (month.count == 0 && streak < 2) {
        return std::nullopt;
    }
    Content content;
    if (month.count > 0) {
        QStringList parts{L10n::string(QStringLiteral("This month")), FilterChipBar::countText(month.count)};
        // Talk time comes from voice entries, so a month of 2 typed ones ends after "2 entries"
        // instead of adding a zero length.
        if (month.voiceCount > 0) {
            parts.append(TimeText::talkTime(month.duration));
        }
        content.stats = parts.join(QStringLiteral(" \u00B7 "));
    }
    if (streak >= 2) {
        content.streak = streak;
    }
    return content;
}

QString MonthFooter::streakText(qint64 streak)
{
    return L10n::format(QStringLiteral("%d days"), streak);
}

QString MonthFooter::streakHelp(qint64 streak)
{
    return L10n::format(QStringLiteral("%d-day streak"), streak);
}

// `monthStats` is called before the constructor returns, through refresh(), so it must be callable
// and its data ready by then; an empty function would throw. The entry list and the clock are kept
// by reference and must outlive the footer.
MonthFooter::MonthFooter(EntryList& entries, ModelClock& clock, std::function<EntryStats()> monthStats,
                         QWidget* parent)
    : QWidget(parent), m_entries(entries), m_clock(clock), m_monthStats(std::move(monthStats)),
      m_stats(new SidebarLabel(Palette::inkSoft(), Typography::small(), Qt::ElideMiddle)),
      m_streak(new StreakLabel(QString(), starSize, Typography::small()))
{
    setObjectName(QStringLiteral("sidebar-month-footer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The top margin also makes room for the rule: 1 + 8 = 9 above the labels and 8 below, so they
    // stay clear of the line paintEvent() draws along the top edge.
    row->setContentsMargins(sidePadding, ruleHeight + verticalPadding, sidePadding, verticalPadding);
    row->setSpacing(spacing);
    row->addWidget(m_stats, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_streak, 0, Qt::AlignVCenter);
    connect(&entries, &EntryList::entriesChanged, this, &MonthFooter::refresh);
    connect(&entries, &EntryList::isLoadedChanged, this, &MonthFooter::refresh);
    refresh();
}

void MonthFooter::refresh()
{
    const qint64 streak =
        Insights::streak(m_entries.entries(), m_clock.now(), CalendarContext::current()).current;
    m_content = content(m_monthStats(), streak);
    setVisible(m_content.has_value());
    // The labels keep their former texts here, unseen with the footer hidden; the next content
    // that exists sets them anew.
    if (!m_content) {
        return;
    }
    m_stats->setText(m_content->stats.value_or(QString()));
    m_stats->setVisible(m_content->stats.has_value());
    m_streak->setVisible(m_content->streak.has_value());
    if (m_content->streak) {
        m_streak->setText(streakText(*m_content->streak));
        // The star is decoration: the label says the streak in words.
        m_streak->setToolTip(streakHelp(*m_content->streak));
        m_streak->setAccessibleName(streakHelp(*m_content->streak));
    }
}

void MonthFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    painter.fillRect(rect(), Palette::paperDeep().resolve(dark));
    // Drawn after the background, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, width(), ruleHeight), Palette::rule().resolve(dark));
}

} // namespace jg
