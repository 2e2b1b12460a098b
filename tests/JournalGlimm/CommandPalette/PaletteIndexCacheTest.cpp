/*
 * One generated journal is taken through a chain of changes while a single cache keeps its palette
 * index up to date. After each step the kept index must equal one built from nothing, and the
 * number of documents folded anew must be exactly what that change calls for. Steps edit the same
 * list and build on one another, so moving or removing one can alter what later ones touch.
 */
#include "JournalGlimm/CommandPalette/PaletteIndexCache.h"

#include "support/EnglishInterface.h"
#include "support/GeneratedJournal.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace jg {

namespace {

const CalendarContext cacheLondonCalendar{QTimeZone("Europe/London"), Qt::Monday};
// Differs from the London calendar in both its zone and its first day of the week.
const CalendarContext cacheJakartaCalendar{QTimeZone("Asia/Jakarta"), Qt::Sunday};

// Negative, so it cannot be mistaken for a real count. The loop replaces it with the size of the
// index at that step.
constexpr qsizetype all = -1;

struct LibraryChange {
    const char* what;
    // Edits the list in place, and the edit stays for all later steps.
    std::function<void(QList<Entry>&)> change;
    // How many documents are folded anew; every one for `all`.
    qsizetype made;
    // A step that names no calendar gets London again, not the one used before it. That is why the
    // last step repeats Jakarta: otherwise zone and locale would both change at once.
    CalendarContext calendar = cacheLondonCalendar;
    QString localeId = QStringLiteral("en_GB");
};

class PaletteIndexCacheTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(PaletteIndexCacheTest, TheKeptIndexEqualsAFreshOneAndFoldsOnlyWhatChanged)
{
    QList<Entry> entries = GeneratedJournal::bilingualEntries(300);
    entries += GeneratedJournal::entries(300).mid(0, 40);
    // Gives the 40 entries from the other generator ids of their own, so that the one repeated id
    // in the test is the one added on purpose.
    for (qsizetype i = 300; i < entries.size(); ++i) {
        entries[i].id = QStringLiteral("second-%1").arg(i);
    }
    const QDateTime later = entries.first().createdAt.addDays(1);
    // Positions such as 5 or 12 refer to the list as earlier steps left it, reversed by then. The
    // finished transcription relies on the added entry still being last, and removing the repeated
    // id relies on directly following the step that appended it.
    const LibraryChange changes[] = {
        {"the first opening folds every entry", [](QList<Entry>&) {}, all},
        {"an unchanged library folds nothing", [](QList<Entry>&) {}, 0},
        {"the same entries read again fold nothing",
         [](QList<Entry>& list) {
             for (Entry& entry : list) {
                 // Building from data and size copies the characters into new storage, so the
                 // cache has to recognise equal text by content and not by a shared buffer.
                 entry.title = QString(entry.title.data(), entry.title.size());
                 entry.transcript.raw = EntryText(entry.transcript.raw.toString());
             }
         },
         0},
        {"the same entries in another order fold nothing",
         [](QList<Entry>& list) { std::reverse(list.begin(), list.end()); }, 0},
        {"a retitled entry",
         [later](QList<Entry>& list) {
             list[5].title = QStringLiteral("Kopi di pagi hari");
             list[5].touch(later);
         },
         1},
        {"a text changed without a new revision",
         [](QList<Entry>& list) { list[7].transcript.tidy = QStringLiteral("Zebra crossing at dawn."); }, 1},
        {"a summary, tags and a mood changed",
         [](QList<Entry>& list) {
             list[9].summary = QStringLiteral("A zebra walked by.");
             list[10].tags = QStringList{"Work", "work"};
             list[11].mood = QStringLiteral("sad");
         },
         3},
        {"a deleted entry leaves without folding", [](QList<Entry>& list) { list[12].deleted = true; }, 0},
        {"a removed entry leaves without folding", [](QList<Entry>& list) { list.removeAt(13); }, 0},
        {"an added entry at the same instant as another",
         [](QList<Entry>& list) {
             // A copy with a new id keeps the creation time of entry 20, so the index has to
             // settle a tie between the two.
             Entry added = list[20];
             added.id = QStringLiteral("added");
             added.title = QString();
             added.pipeline.stage = PipelineStage::transcribing;
             list.append(added);
         },
         1},
        {"an entry moved to another day",
         [](QList<Entry>& list) { list[30].createdAt = list[30].createdAt.addDays(-40); }, 1},
        {"a transcription that finished",
         [](QList<Entry>& list) { list.last().pipeline.stage = PipelineStage::done; }, 1},
        {"a repeated id", [](QList<Entry>& list) { list.append(list[40]); }, 1},
        {"the repeated id gone", [](QList<Entry>& list) { list.removeLast(); }, 0},
        {"another time zone folds every entry again", [](QList<Entry>&) {}, all, cacheJakartaCalendar},
        {"another locale folds every entry again", [](QList<Entry>&) {}, all, cacheJakartaCalendar,
         QStringLiteral("id_ID")},
    };
    // Lives outside the loop, since what it kept from the step before is the thing under test.
    PaletteIndexCache cache(2);
    for (const LibraryChange& step : changes) {
        step.change(entries);
        const CommandPaletteIndex kept = cache.indexFor(entries, step.calendar, step.localeId);
        // Stops the test at the first difference, because the steps after it would start from a
        // cache already known to be wrong.
        ASSERT_EQ(kept, CommandPaletteIndex(entries, step.calendar, step.localeId)) << step.what;
        // The count describes the latest indexFor call, so it is read before the next one. "All"
        // means the documents in the index, not the entries in the list, because deleted entries
        // stay in the list but have no document.
        EXPECT_EQ(cache.lastMadeCount(), step.made == all ? kept.documents.size() : step.made) << step.what;
    }
}

} // namespace jg
