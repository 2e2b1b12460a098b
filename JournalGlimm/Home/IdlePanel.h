#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/Home/HomeContext.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;

namespace jg {

class Fade;
class HomeHint;
class HomeText;
class OnThisDayLine;
class TodayLink;
class WriteInsteadLink;

// The lower half of the home page while nothing is recorded: the hint, a
// quiet link to write instead, a welcome on a first run, links to today's
// newest entries, one entry written on this day in an earlier year, the
// weekly reflection card and the week's statistics. Every link selects an
// entry or opens the composer; the panel keeps nothing of the model.
//
// The today list gives way to the rows below it so the panel keeps to its
// slot: three rows without a reflection card, two with one, one with a card
// and an on-this-day entry; the rest are counted in "+N more".
class IdlePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int hintSpaceAbove = 6;
    static constexpr int writeInsteadSpaceBelow = 2;
    static constexpr int welcomeWidest = 420;
    static constexpr int todaySpaceAbove = 6;
    static constexpr int todayRowSpacing = 5;
    static constexpr int onThisDaySpaceAfterToday = 8;
    static constexpr int onThisDaySpaceAlone = 6;
    static constexpr int cardSpaceAbove = 10;
    static constexpr int statsSpaceAbove = 10;
    static constexpr double welcomeFadeSeconds = 0.25;
    static constexpr double cardFadeSeconds = 0.25;

    // What the home page decides for the panel.
    struct Inputs {
        // Today's entries, newest first.
        QList<Entry> today;
        // A first run without a companion on the stage: the welcome line
        // stands in for the companion's bubble.
        bool showsWelcome = false;
        // The weekly reflection card shows in its slot.
        bool hasReflectionCard = false;

        bool operator==(const Inputs&) const = default;
    };

    // How many of today's entries are listed.
    static int todayRowCount(bool hasReflectionCard, bool hasOnThisDay);

    IdlePanel(const HomeContext& home, const Inputs& inputs, QWidget* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(const Inputs& inputs);

    HomeHint* hint() const { return m_hint; }
    WriteInsteadLink* writeInstead() const { return m_writeInstead; }
    // Shown while the welcome is asked for.
    HomeText* welcome() const { return m_welcome; }
    bool showsWelcome() const { return m_showsWelcome; }
    // The links listed, newest entry first.
    const QList<TodayLink*>& todayLinks() const { return m_todayLinks; }
    // The ids behind them, in the same order.
    const QStringList& todayIDs() const { return m_todayIDs; }
    // "+N more", or empty when every entry of today is listed.
    QString moreText() const;
    // None while no entry of an earlier year matches today.
    OnThisDayLine* onThisDay() const { return m_onThisDayShown ? m_onThisDay : nullptr; }
    // Where the weekly reflection card goes.
    QWidget* reflectionSlot() const { return m_reflectionSlot; }
    // The week's statistics, or empty.
    QString statsText() const;

    // Reads the model now, instead of at the next turn of the event loop.
    void refresh();

private:
    void refreshToday(const QList<Entry>& listed, qsizetype more);
    void refreshOnThisDay(const std::optional<Entry>& entry);
    void select(const QString& id);

    HomeContext m_home;
    Inputs m_inputs;
    QVBoxLayout* m_column;
    HomeHint* m_hint;
    WriteInsteadLink* m_writeInstead;
    HomeText* m_welcome;
    Fade* m_welcomeFade;
    bool m_showsWelcome = false;
    QWidget* m_today;
    QVBoxLayout* m_todayColumn;
    QList<TodayLink*> m_todayLinks;
    QStringList m_todayIDs;
    HomeText* m_more;
    QWidget* m_onThisDayRow;
    OnThisDayLine* m_onThisDay = nullptr;
    bool m_onThisDayShown = false;
    QWidget* m_reflectionSlot;
    Fade* m_reflectionFade;
    HomeText* m_stats;
    QTimer m_refresh;
    bool m_refreshedOnce = false;
};

} // namespace jg
