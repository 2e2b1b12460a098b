#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Insights/Insights.h"
#include "JournalGlimm/Style/PaperCard.h"

#include <functional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class QLabel;

namespace jg {

class AppModel;
class MoodLegend;
class MoodStrip;
class TagCountChip;

// The trends card below the calendar's month: the month's most used tags as
// chips that filter the sidebar, the moods of the last thirty days as a
// strip of cells that open a day's first entry, and the key to the moods'
// colours. Every figure is worked out from the model's entries at each
// refresh; "this month" and "today" follow `now`, which the calendar page
// sets, never the month that the calendar shows.
class TrendsView : public PaperCard {
    Q_OBJECT

public:
    static constexpr int padding = 32;
    static constexpr int titleGap = 20;
    static constexpr int labelGap = 8;
    static constexpr int sectionGap = 24;
    static constexpr int legendGap = 12;
    static constexpr int chipSpacing = 6;
    static constexpr qint64 topTagLimit = 5;
    static constexpr qint64 strippedDays = 30;
    static constexpr double sectionTracking = 1;

    using OpenEntry = std::function<void(const QString& entryID)>;

    // A section label as shown: upper-cased by the interface locale's rules.
    static QString sectionText(const QString& key);

    explicit TrendsView(AppModel& model, QWidget* parent = nullptr);
    ~TrendsView() override;

    // What the calendar page hands down; each refreshes the card. The page
    // hands both at once whenever the entries or the day change: the card
    // does not follow the entries by itself.
    void setDays(const QHash<QDateTime, Insights::DayAggregate>& dayMap, const QDateTime& now);
    void setDayMap(const QHash<QDateTime, Insights::DayAggregate>& dayMap);
    void setNow(const QDateTime& now);
    void setOpenEntry(OpenEntry openEntry);

    const QDateTime& now() const { return m_now; }

    // Reads the entries again and rebuilds the chips and the strip.
    void refresh();

    const QList<TagCountChip*>& chips() const { return m_chips; }
    // Shown in place of the chips when the month has no tags.
    QLabel* noTagsLabel() const { return m_noTags; }
    QLabel* title() const { return m_title; }
    QLabel* topTagsLabel() const { return m_topTagsLabel; }
    QLabel* lastDaysLabel() const { return m_lastDaysLabel; }
    MoodStrip* strip() const { return m_strip; }
    MoodLegend* legend() const { return m_legend; }

private:
    void showChips(const QList<Insights::TagCount>& tags);

    AppModel& m_model;
    QHash<QDateTime, Insights::DayAggregate> m_dayMap;
    QDateTime m_now;
    OpenEntry m_openEntry;

    QLabel* m_title;
    QLabel* m_topTagsLabel;
    QWidget* m_chipRows;
    QLabel* m_noTags;
    QLabel* m_lastDaysLabel;
    MoodStrip* m_strip;
    MoodLegend* m_legend;
    QList<TagCountChip*> m_chips;
};

} // namespace jg
