#pragma once

#include "JournalGlimm/Model/EntryStats.h"

#include <functional>
#include <optional>
#include <QString>
#include <QWidget>

namespace jg {

class EntryList;
class ModelClock;
class SidebarLabel;
class StreakLabel;

// The foot of the sidebar: this month's entries with their talk time, and
// the current streak of days with entries. It shows nothing in a month
// without entries unless a streak of two days or more runs.
class MonthFooter final : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidePadding = 14;
    static constexpr int verticalPadding = 8;
    static constexpr int spacing = 8;
    static constexpr double starSize = 9;
    static constexpr int ruleHeight = 1;

    struct Content {
        // "This month · 2 entries · 3 min"; none without entries this month.
        std::optional<QString> stats;
        // The current streak; none below two days.
        std::optional<qint64> streak;

        bool operator==(const Content&) const = default;
    };
    // None when there is nothing to show.
    static std::optional<Content> content(const EntryStats& month, qint64 streak);
    // "%d days" and "%d-day streak" filled with the streak.
    static QString streakText(qint64 streak);
    static QString streakHelp(qint64 streak);

    // `monthStats`: this month's entries and their talk time, as the model counts them.
    MonthFooter(EntryList& entries, ModelClock& clock, std::function<EntryStats()> monthStats,
                QWidget* parent = nullptr);

    const std::optional<Content>& shown() const { return m_content; }
    SidebarLabel* statsLabel() const { return m_stats; }
    StreakLabel* streakLabel() const { return m_streak; }

    // Re-reads this month's numbers and the streak.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EntryList& m_entries;
    ModelClock& m_clock;
    std::function<EntryStats()> m_monthStats;
    SidebarLabel* m_stats;
    StreakLabel* m_streak;
    std::optional<Content> m_content;
};

} // namespace jg
