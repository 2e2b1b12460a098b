/*
 * Expands short specs into full entries whose times are counted back from one given moment, and
 * can store them in a library. The usual path is sample() to entries() to write(), though a test
 * can pass specs of its own. Nothing reads the clock, so the same specs and moment give the same
 * entries, ids included.
 */
#include "SidebarJournal.h"

#include "JournalCore/Library/EntryStore.h"

#include <algorithm>

namespace jg::test {

QList<Entry> SidebarJournal::entries(const QList<Spec>& specs, const QDateTime& now)
{
    QList<Entry> made;
    int serial = 0;
    for (const Spec& spec : specs) {
        Entry entry;
        entry.createdAt = now.addSecs(-spec.secondsBefore);
        // The serial follows the order of the specs, not of time, and keeps ids apart when two
        // entries share a second. With a moment of 2025-03-14 12:00:00, a third spec made 180
        // seconds before gets 2025-03-14_115700_s0003.
        entry.id = entry.createdAt.toString(u"yyyy-MM-dd_HHmmss") +
                   QStringLiteral("_s%1").arg(++serial, 4, 10, QChar(u'0'));
        entry.updatedAt = entry.createdAt;
        entry.revision = 1;
        entry.title = spec.title;
        entry.source = spec.source;
        entry.client = spec.client;
        // Typed entries have no length, so the spec's default of 60 is dropped for them.
        entry.duration = spec.source == EntrySource::voice ? spec.duration : 0;
        entry.transcript.raw = spec.text;
        // Tidy text belongs to finished entries; at the other stages the spec's text stands in raw
        // alone.
        if (spec.stage == PipelineStage::done) {
            entry.transcript.tidy = spec.text;
        }
        entry.tags = spec.tags;
        entry.mood = spec.mood;
        entry.pipeline.stage = spec.stage;
        entry.pipeline.updatedAt = entry.createdAt;
        // A failed entry also needs the stage it failed in and a message, and both are the same
        // for every failed spec.
        if (spec.stage == PipelineStage::failed) {
            entry.pipeline.failedStage = PipelineStage::transcribing;
            entry.pipeline.lastError = QStringLiteral("The connection timed out.");
        }
        made.append(entry);
    }
    // Entries of the same second may come out in either order, as std::sort is not stable.
    std::sort(made.begin(), made.end(),
              [](const Entry& a, const Entry& b) { return a.createdAt > b.createdAt; });
    return made;
}

void SidebarJournal::write(const QString& library, const QList<Entry>& entries)
{
    // The store lives for this call only, so it is gone again before the caller opens the library.
    EntryStore store(library);
    for (const Entry& entry : entries) {
        store.create(entry);
    }
}

// The day groups depend on the moment's hour: the entry 31 hours back falls on yesterday from
// 07:00 on, but at 06:00 it belongs to the day before. Likewise, 30 days before the 31st is still
// the same month.
QList<SidebarJournal::Spec> SidebarJournal::sample()
{
    // Not in order of time (the 3-minute entry comes third), since entries() sorts. Specs that
    // stop early take the defaults of Spec, its text about the river among them.
    return {
        {20 * minute,
         QStringLiteral("Coffee with Ana before work"),
         EntrySource::voice,
         185,
         PipelineStage::done,
         QStringLiteral("happy"),
         {QStringLiteral("friends"), QStringLiteral("coffee")},
         std::nullopt,
         QStringLiteral("We talked about her new job and the walk along the river.")},
        {90 * minute,
         QStringLiteral("Grocery list and a thought about the garden"),
         EntrySource::text,
         0,
         PipelineStage::done,
         QStringLiteral("calm"),
         {QStringLiteral("errands")},
         std::nullopt,
         QStringLiteral("Tomatoes, basil, and the seeds for the river bed.")},
        {3 * minute, QString(), EntrySource::voice, 42, PipelineStage::transcribing},
        {day + 2 * hour, QStringLiteral("Evening run"), EntrySource::voice, 300, PipelineStage::failed},
        {day + 5 * hour,
         QStringLiteral("Notes from the web"),
         EntrySource::voice,
         75,
         PipelineStage::done,
         std::nullopt,
         {QStringLiteral("work")},
         QStringLiteral("web"),
         QStringLiteral("Draft of the river clean-up plan for Saturday.")},
        {day + 7 * hour,
         QStringLiteral("Slow morning"),
         EntrySource::voice,
         610,
         PipelineStage::done,
         QStringLiteral("tired"),
         {QStringLiteral("sleep")}},
        {30 * day,
         QStringLiteral("Planning the garden for spring"),
         EntrySource::voice,
         240,
         PipelineStage::done,
         QStringLiteral("grateful"),
         {QStringLiteral("garden"), QStringLiteral("work")}},
        {33 * day,
         QStringLiteral("A long walk by the river"),
         EntrySource::text,
         0,
         PipelineStage::done,
         QStringLiteral("calm"),
         {QStringLiteral("walk")}},
    };
}

} // namespace jg::test
