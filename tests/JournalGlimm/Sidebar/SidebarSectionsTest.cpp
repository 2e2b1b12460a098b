/*
 * Checks how journal entries become the rows, days and months of a sidebar list. Entries are first
 * turned into infos, one by one or in a batch keyed by id that reuses the infos of an earlier
 * batch; the builder then takes pointers to infos and groups their rows into sections, newest
 * first. Expected values are mostly worked out by a second, plainer route, such as making an info
 * from scratch or building all rows at once, and compared whole. The time zone is passed to both
 * steps, and the tests give both the same one, since an info already holds its day and month.
 */
#include "JournalGlimm/Sidebar/SidebarSections.h"

#include "JournalCore/Support/WordCount.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/L10n/WordCountText.h"
#include "support/GeneratedJournal.h"
#include "support/QtPrinters.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace jg {
namespace {

// The text carries its own zone: a trailing Z gives UTC and an offset such as +02:00 is kept as
// that offset. Text that is no date gives an invalid date-time, which some tests use on purpose
// for an entry without a time.
QDateTime sectionsUtc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Makes a finished entry at revision 1 whose two dates agree. The source is left at its default,
// which the rows treat as a voice recording, so a test that wants a typed entry has to set the
// source itself.
Entry entry(const QString& id, const char* createdAt, const QString& title = {}, const QString& raw = {})
{
    Entry made;
    made.id = id;
    made.createdAt = sectionsUtc(createdAt);
    made.updatedAt = made.createdAt;
    made.revision = 1;
    made.title = title;
    made.transcript.raw = raw;
    made.pipeline.stage = PipelineStage::done;
    return made;
}

// Rows show their times in the interface's locale, so rows are made in it.
const QString& localeId()
{
    return L10n::localeId();
}

// Expected times go through the formatter instead of being written out, so the tests hold under
// 12-hour and 24-hour locales alike.
QString clock(const QDateTime& date)
{
    return TimeText::timeFormatter().format(date, QTimeZone::utc());
}

TEST(SidebarSectionsTest, RowsShowTitleTimeLengthAndStatus)
{
    const QDateTime createdAt = sectionsUtc("2025-03-14T09:05:00.000Z");
    const auto voice = [&](PipelineStage stage, const QString& title, const QString& raw,
                           double duration = 0) {
        Entry made = entry("v", "2025-03-14T09:05:00.000Z", title, raw);
        made.pipeline.stage = stage;
        made.duration = duration;
        return made;
    };
    const auto held = [](Entry made) {
        made.pipeline.lastError = QStringLiteral("Waiting for the account (signed_out): Sign in");
        return made;
    };
    // The text source switches the row's length from a duration to a word count. A tidy text, when
    // given, is what gets counted in place of the raw one.
    const auto typed = [&](const QString& raw, const std::optional<QString>& tidy = std::nullopt) {
        Entry made = entry("t", "2025-03-14T09:05:00.000Z", QStringLiteral("Typed"), raw);
        made.source = EntrySource::text;
        made.transcript.tidy = tidy;
        return made;
    };
    // Durations are rounded to whole seconds before being split into fields: 59.6 becomes 60 and
    // shows as 1:00, 3599.4 becomes 3599 and stays 59:59, and 3600 is the first to need an hours
    // field. When the title falls back to the clock time, the time field is empty, so the row
    // doesn't show the same time twice.
    const struct {
        const char* name;
        Entry entry;
        QString title;
        std::optional<QString> time;
        QString length;
        std::optional<QString> status;
    } cases[] = {
        {"untitled voice entry being transcribed", voice(PipelineStage::transcribing, "", "", 12),
         "New entry", clock(createdAt), "0:12", "Transcribing…"},
        {"a blank title counts as none", voice(PipelineStage::refining, " \n\t ", "words"), "New entry",
         clock(createdAt), "0:00", "Tidying…"},
        // The row goes by the stage alone: a recording held for sign-in is
        // still to be made into an entry.
        {"untitled voice entry held for sign-in", held(voice(PipelineStage::recorded, "", "", 12)),
         "New entry", clock(createdAt), "0:12", "Waiting"},
        {"untitled finished entry: the first six words of its text",
         voice(PipelineStage::done, "", "one two  three\nfour five six seven"), "one two three four five six",
         clock(createdAt), "0:00", std::nullopt},
        {"untitled finished entry without text: its time, once", voice(PipelineStage::done, "", ""),
         clock(createdAt), std::nullopt, "0:00", std::nullopt},
        {"a title is trimmed", voice(PipelineStage::failed, "  Walk  ", ""), "Walk", clock(createdAt), "0:00",
         "Failed"},
        {"59.6 s", voice(PipelineStage::done, "T", "", 59.6), "T", clock(createdAt), "1:00", std::nullopt},
        {"3599.4 s", voice(PipelineStage::done, "T", "", 3599.4), "T", clock(createdAt), "59:59",
         std::nullopt},
        {"3600 s", voice(PipelineStage::done, "T", "", 3600), "T", clock(createdAt), "1:00:00", std::nullopt},
        {"typed, one word", typed("word"), "Typed", clock(createdAt), "1 word", std::nullopt},
        {"typed, no words", typed(" "), "Typed", clock(createdAt), "0 words", std::nullopt},
        {"typed words come from the display text", typed("one", QStringLiteral("one two three")), "Typed",
         clock(createdAt), "3 words", std::nullopt},
    };
    for (const auto& c : cases) {
        const RowModel row = SidebarEntryInfo(c.entry, QTimeZone::utc(), localeId()).row;
        EXPECT_EQ(row.id, c.entry.id) << c.name;
        EXPECT_EQ(row.title, c.title) << c.name;
        EXPECT_EQ(row.time, c.time) << c.name;
        EXPECT_EQ(row.length, c.length) << c.name;
        EXPECT_EQ(row.status, c.status) << c.name;
        EXPECT_EQ(row.isTyped, c.entry.isTyped()) << c.name;
        EXPECT_EQ(row.stage, c.entry.pipeline.stage) << c.name;
        // An info made from an entry has no snippet of its own; snippets are handed to the builder
        // separately, next to the infos.
        EXPECT_EQ(row.snippet, std::nullopt) << c.name;
    }
    // The client and mood are copied to the row untouched, spaces and capitals included. The
    // trimmed, lower-case form used for filtering is a separate field of the info.
    Entry stored = voice(PipelineStage::done, "T", "");
    stored.client = QStringLiteral("web");
    stored.mood = QStringLiteral(" Happy ");
    const RowModel row = SidebarEntryInfo(stored, QTimeZone::utc(), localeId()).row;
    EXPECT_EQ(row.client, QStringLiteral("web"));
    EXPECT_EQ(row.moodKey, QStringLiteral(" Happy ")); // as stored
}

TEST(SidebarSectionsTest, InfosOfEqualEntriesAreKeptAndEditedOnesRemade)
{
    const QTimeZone east(9 * 3600);
    const QList<Entry> entries{entry("a", "2025-01-31T20:00:00.000Z", "A"),
                               entry("b", "2025-01-31T21:00:00.000Z"),
                               entry("c", "2025-01-31T22:00:00.000Z", "C")};
    // With no earlier infos to draw on, all three are made here, in UTC. Day and month are held as
    // the instant at which they start in that zone.
    const SidebarEntryInfos first = SidebarEntryInfo::build(entries, {}, QTimeZone::utc(), localeId());
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first["a"].day, sectionsUtc("2025-01-31T00:00:00.000Z"));
    EXPECT_EQ(first["a"].month, sectionsUtc("2025-01-01T00:00:00.000Z"));

    QList<Entry> edited = entries;
    // The tags change while the revision stays at 1, so reuse can't be decided by the revision
    // alone. The next line is the opposite case, a raised revision with the content unchanged, and
    // that must also give a new info.
    edited[1].tags = {"walk"};
    edited[2].revision += 1;
    edited.append(entry("d", "2025-02-01T10:00:00.000Z"));
    // Made again nine hours east: only the new and edited entries see it.
    const SidebarEntryInfos second = SidebarEntryInfo::build(edited, first, east, localeId());
    // This info still holds the UTC day although the batch was made for another zone. Reuse looks
    // at the entry and not at the zone, so a caller that changes zones has to start from empty
    // infos to get every day right.
    EXPECT_EQ(second["a"], first["a"]);
    // An unchanged entry's info is shared, not made or copied again.
    EXPECT_EQ(&*second.constFind("a"), &*first.constFind("a"));
    EXPECT_EQ(second["b"].entry, edited[1]);
    // 21:00 UTC is 06:00 on 1 February nine hours east, and that day began at 15:00 UTC on 31
    // January. As it is the first of the month, the month begins at the same instant.
    EXPECT_EQ(second["b"].day, sectionsUtc("2025-01-31T15:00:00.000Z")); // 1 February in that zone
    EXPECT_EQ(second["b"].month, sectionsUtc("2025-01-31T15:00:00.000Z"));
    EXPECT_NE(second["c"], first["c"]);
    EXPECT_TRUE(second.contains("d"));

    // Ids no longer listed are dropped; of repeated ids the later wins.
    Entry later = entries[0];
    later.title = QStringLiteral("Later");
    const SidebarEntryInfos third =
        SidebarEntryInfo::build({entries[0], later}, second, QTimeZone::utc(), localeId());
    // The batch holds what the new list names and nothing carried over: b, c and d were in the
    // earlier infos but are gone. The first of the two entries equals the one already held, yet
    // the changed one after it still takes the id.
    EXPECT_EQ(third.keys(), QList<QString>{"a"});
    EXPECT_EQ(third["a"].row.title, QStringLiteral("Later"));
}

TEST(SidebarSectionsTest, InfosOfAFirstLoadMadeOnEveryCoreEqualInfosMadeOneByOne)
{
    // Enough entries for several chunks, typed and voice, with an id
    // repeated across chunks: the later one wins.
    QList<Entry> entries = GeneratedJournal::bilingualEntries(3000);
    // The copy keeps the id of the entry at index 10 and goes to index 3000, the far end of the
    // list. If the parts were merged in the order they finished, the earlier entry could win.
    Entry repeated = entries[10];
    repeated.title = QStringLiteral("Repeated later");
    entries.append(repeated);
    const SidebarEntryInfos infos = SidebarEntryInfo::build(entries, {}, QTimeZone::utc(), localeId());
    // 3001 entries give 3000 infos, because two of them share an id.
    ASSERT_EQ(infos.size(), 3000);
    for (qsizetype at = 0; at < entries.size(); ++at) {
        // The id at index 10 now belongs to the copy, so comparing it with the first entry would
        // fail. The copy itself is compared when the loop reaches index 3000.
        if (at == 10) {
            continue;
        }
        ASSERT_EQ(infos[entries[at].id], SidebarEntryInfo(entries[at], QTimeZone::utc(), localeId()))
            << entries[at].id.toStdString();
    }
    EXPECT_EQ(infos[repeated.id].row.title, QStringLiteral("Repeated later"));
}

TEST(SidebarSectionsTest, AnEditedEntryKeepsItsWordCountOnlyWhileItsShownTextStays)
{
    // Three words are the starting point for the edits below. Rewriting the raw text gives two and
    // adding a tidy text gives five, while a new title or a blank tidy text leaves the shown text,
    // and so the count of three, as it was.
    Entry typed = entry("t", "2025-01-31T20:00:00.000Z", "Typed", QStringLiteral("one two three"));
    typed.source = EntrySource::text;
    const struct {
        const char* what;
        std::function<void(Entry&)> edit;
    } edits[] = {
        {"retitled",
         [](Entry& e) {
             e.title = QStringLiteral("Retitled");
         }},
        {"raw text rewritten",
         [](Entry& e) {
             e.transcript.raw = QStringLiteral("just two");
         }},
        {"tidy text added",
         [](Entry& e) {
             e.transcript.tidy = QStringLiteral("a b c d e");
         }},
        {"blank tidy text",
         [](Entry& e) {
             e.transcript.tidy = QStringLiteral("  ");
         }},
        {"made a voice entry",
         [](Entry& e) {
             e.source = EntrySource::voice;
         }},
    };
    for (const auto& step : edits) {
        Entry edited = typed;
        // The raised revision makes the entry differ from the stored one for each edit, so its
        // info has to be remade and the only question left is whether the old word count may be
        // carried over.
        edited.revision += 1;
        step.edit(edited);
        const SidebarEntryInfos before = SidebarEntryInfo::build({typed}, {}, QTimeZone::utc(), localeId());
        const SidebarEntryInfos after =
            SidebarEntryInfo::build({edited}, before, QTimeZone::utc(), localeId());
        // The whole info is compared with one made without any earlier infos, so a count wrongly
        // carried over shows up as a difference. Going back again afterwards covers the reverse
        // change, for instance from voice to typed or from five words to three.
        EXPECT_EQ(after["t"], SidebarEntryInfo(edited, QTimeZone::utc(), localeId())) << step.what;
        // And back from the edit to the typed entry.
        const SidebarEntryInfos back = SidebarEntryInfo::build({typed}, after, QTimeZone::utc(), localeId());
        EXPECT_EQ(back["t"], before["t"]) << step.what;
    }
    EXPECT_EQ(SidebarEntryInfo(typed, QTimeZone::utc(), localeId()).words, 3);
}

TEST(SidebarSectionsTest, ATypedRowCountsTheWordsOfTheShownTextInWhateverFormItIsHeld)
{
    // Texts held as UTF-8, as UTF-16 (mostly CJK) and compressed (long), a
    // tidy text of separators only, which leaves the raw text shown, and
    // separators beyond ASCII.
    QString longText;
    // Two thousand short words, repeating after seven, make a text that is long and also
    // compresses well.
    for (int i = 0; i < 2000; ++i) {
        longText += QStringLiteral("kata%1 ").arg(i % 7);
    }
    const struct {
        const char* what;
        QString raw;
        std::optional<QString> tidy;
    } cases[] = {
        {"plain", QStringLiteral(" one  two\nthree "), std::nullopt},
        {"tidy shown", QStringLiteral("raw words here"), QStringLiteral("tidy\u3000text")},
        {"blank tidy", QStringLiteral("raw words here"), QStringLiteral(" \u2003\n\u00A0")},
        {"cjk",
         QStringLiteral("\u65E5\u672C\u8A9E\u306E\u6587\u3000\u65E5\u672C\u8A9E\u306E\u6587 \U0001F600"),
         std::nullopt},
        {"long", longText, std::nullopt},
        {"empty", QString(), QStringLiteral("   ")},
    };
    for (const auto& c : cases) {
        Entry typed = entry("t", "2025-01-31T20:00:00.000Z", "Typed", c.raw);
        typed.source = EntrySource::text;
        // Without a tidy text the field stays unset, which is a different case from a tidy text
        // that is present but blank. Both end up showing the raw text.
        if (c.tidy) {
            typed.transcript.tidy = *c.tidy;
        }
        const SidebarEntryInfo info(typed, QTimeZone::utc(), localeId());
        // The count kept in the info must equal a count over the full display text, whichever way
        // the text is stored. The row's length is then checked against the info's own count, so
        // the two can't drift apart.
        EXPECT_EQ(info.words, WordCount::count(typed.displayText())) << c.what;
        EXPECT_EQ(info.row.length, WordCountText::words(info.words)) << c.what;
    }
}

TEST(SidebarSectionsTest, MoodFilterKeysFollowTheKnownMoods)
{
    // The key is the mood trimmed and in lower case, with inner spaces kept: " Rainy Day " becomes
    // "rainy day". A mood of blanks gives no key at all, just like an unset one.
    const struct {
        std::optional<QString> mood;
        std::optional<QString> key;
    } cases[] = {
        {QStringLiteral(" Happy "), QStringLiteral("happy")},
        {QStringLiteral("\n "), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral(" Rainy Day "), QStringLiteral("rainy day")},
    };
    for (const auto& c : cases) {
        Entry made = entry("a", "2025-03-14T09:05:00.000Z");
        made.mood = c.mood;
        EXPECT_EQ(SidebarEntryInfo(made, QTimeZone::utc(), localeId()).moodFilterKey, c.key)
            << c.mood.value_or("<none>").toStdString();
    }
}

// The pointers refer to elements of the caller's list, so that list has to outlive them and must
// not be changed while they are in use. Passing a temporary list would leave them dangling.
QList<const SidebarEntryInfo*> pointersTo(const QList<SidebarEntryInfo>& infos)
{
    QList<const SidebarEntryInfo*> pointers;
    for (const SidebarEntryInfo& info : infos) {
        pointers.append(&info);
    }
    return pointers;
}

// Flattens the sections in display order, which lets a test compare the order across days and
// months with one list. It reads rows the same way whether they are held or made on demand.
QStringList rowIDs(const QList<SidebarSection>& sections)
{
    QStringList ids;
    for (const SidebarSection& section : sections) {
        for (const SidebarDay& day : section.days) {
            for (const RowModel& row : day.rows) {
                ids.append(row.id);
            }
        }
    }
    return ids;
}

TEST(SidebarSectionsTest, SectionsGroupMonthsAndDaysNewestFirst)
{
    const auto info = [](const QString& id, const char* createdAt) {
        return SidebarEntryInfo(entry(id, createdAt), QTimeZone::utc(), localeId());
    };
    // The oldest info comes first, so the builder has to sort, and two share one instant to show
    // how a tie is settled.
    const QList<SidebarEntryInfo> unsorted{
        info("jan", "2025-01-31T23:30:00.000Z"), info("feb-a", "2025-02-01T08:00:00.000Z"),
        info("feb-z", "2025-02-01T08:00:00.000Z"), info("feb-3", "2025-02-03T07:00:00.000Z")};
    // The result is optional because a stopped build gives none, so it is checked before it is
    // read.
    const auto sections = SidebarBuilder::sections(pointersTo(unsorted), {}, QTimeZone::utc(), localeId());
    ASSERT_TRUE(sections);
    // Sorted newest first; equal times put the greater id first.
    EXPECT_EQ(rowIDs(*sections), (QStringList{"feb-3", "feb-z", "feb-a", "jan"}));
    ASSERT_EQ(sections->size(), 2);
    EXPECT_EQ((*sections)[0].month, sectionsUtc("2025-02-01T00:00:00.000Z"));
    EXPECT_EQ((*sections)[0].title, MonthTitles::shared().title(sectionsUtc("2025-02-01T00:00:00.000Z"),
                                                                QTimeZone::utc(), localeId()));
    EXPECT_EQ((*sections)[0].days.size(), 2);
    // The count is of rows, not days: two on 1 February and one on 3 February.
    EXPECT_EQ((*sections)[0].count, 3);
    EXPECT_EQ((*sections)[1].count, 1);

    // Already newest first: equal times keep the given order.
    const QList<SidebarEntryInfo> sorted{info("feb-a", "2025-02-01T08:00:00.000Z"),
                                         info("feb-z", "2025-02-01T08:00:00.000Z"),
                                         info("jan", "2025-01-31T23:30:00.000Z")};
    // Snippets are matched to infos by position, with an empty value where a row has none. This
    // list is already in display order, so the third snippet belongs to the January row.
    const QList<std::optional<QString>> snippets{QStringLiteral("first"), std::nullopt,
                                                 QStringLiteral("third")};
    const auto kept = SidebarBuilder::sections(pointersTo(sorted), snippets, QTimeZone::utc(), localeId());
    ASSERT_TRUE(kept);
    EXPECT_EQ(rowIDs(*kept), (QStringList{"feb-a", "feb-z", "jan"}));
    EXPECT_EQ((*kept)[0].days[0].rows[0].snippet, QStringLiteral("first"));
    EXPECT_EQ((*kept)[0].days[0].rows[1].snippet, std::nullopt);
    EXPECT_EQ((*kept)[1].days[0].rows[0].snippet, QStringLiteral("third"));

    // Two hours east the last evening of January is already February.
    const QTimeZone east(2 * 3600);
    // 23:30 UTC is 01:30 on 1 February in this zone and 08:00 is 10:00 on the same date, so both
    // rows share one day. The infos are made anew in the zone, as those made in UTC would still
    // hold 31 January.
    const QList<SidebarEntryInfo> shifted{
        SidebarEntryInfo(entry("feb", "2025-02-01T08:00:00.000Z"), east, localeId()),
        SidebarEntryInfo(entry("jan", "2025-01-31T23:30:00.000Z"), east, localeId())};
    const auto eastern = SidebarBuilder::sections(pointersTo(shifted), {}, east, localeId());
    ASSERT_TRUE(eastern);
    ASSERT_EQ(eastern->size(), 1);
    EXPECT_EQ((*eastern)[0].days.size(), 1);
    EXPECT_EQ((*eastern)[0].count, 2);
}

TEST(SidebarSectionsTest, RowsOrderAndGroupByInstantWhateverTheOffsetOrEra)
{
    // Times written with an offset, before 1970 and unset: sorted newest
    // first with the unset one last, as their date-times order.
    const auto info = [](const QString& id, const char* createdAt) {
        return SidebarEntryInfo(entry(id, createdAt), QTimeZone::utc(), localeId());
    };
    // 09:30 at two hours east is 07:30 UTC, so that row comes after the one at 08:00 UTC although
    // its written time is later. The undated info is put first, which is why the list doesn't
    // count as newest first.
    const QList<SidebarEntryInfo> infos{info("unset", "not a time"), info("old", "1969-12-31T23:00:00.000Z"),
                                        info("utc", "2025-03-01T08:00:00.000Z"),
                                        info("east", "2025-03-01T09:30:00.000+02:00"),
                                        info("older", "1969-07-20T20:17:00.000Z")};
    const auto sections = SidebarBuilder::sections(pointersTo(infos), {}, QTimeZone::utc(), localeId());
    ASSERT_TRUE(sections);
    EXPECT_EQ(rowIDs(*sections), (QStringList{"utc", "east", "old", "older", "unset"}));
    // One March day, one day in each 1969 month, and the unset time alone.
    ASSERT_EQ(sections->size(), 4);
    EXPECT_EQ((*sections)[0].days.size(), 1);
    EXPECT_EQ((*sections)[0].count, 2);
    EXPECT_FALSE(SidebarBuilder::isNewestFirst(pointersTo(infos)));
}

TEST(SidebarSectionsTest, DayRunsFoundInPartsJoinAsIfTheRowsWereBuiltAtOnce)
{
    // Two months, a day with three rows and a day with one, an undated row
    // last: every split point, including those inside a day and between
    // months, with and without the rows' places known.
    const auto info = [](const QString& id, const char* createdAt) {
        return SidebarEntryInfo(entry(id, createdAt), QTimeZone::utc(), localeId());
    };
    const QList<SidebarEntryInfo> infos{
        info("mar-2", "2025-03-02T09:00:00.000Z"),  info("mar-1c", "2025-03-01T20:00:00.000Z"),
        info("mar-1b", "2025-03-01T12:00:00.000Z"), info("mar-1a", "2025-03-01T08:00:00.000Z"),
        info("feb-28", "2025-02-28T22:00:00.000Z"), info("undated", "not a date")};
    const QList<const SidebarEntryInfo*> all = pointersTo(infos);
    const auto whole = SidebarBuilder::sections(all, {}, QTimeZone::utc(), localeId());
    ASSERT_TRUE(whole);
    // Without a place the runs have to find the row's day some other way, and the outcome must not
    // differ.
    for (const bool placed : {true, false}) {
        // Six rows have seven cut positions, and two cuts in order give 28 splits into three
        // parts. When the cuts coincide or lie at an end, some parts are empty, and those must
        // join without leaving a trace.
        for (qsizetype first = 0; first <= all.size(); ++first) {
            for (qsizetype second = first; second <= all.size(); ++second) {
                // Each part's sections are made before the parts are placed
                // in the source, as the cores that find them do.
                auto source = std::make_shared<SidebarRowSource>();
                QList<QList<SidebarSection>> partSections;
                for (const auto& [from, to] : {std::pair{qsizetype(0), first}, std::pair{first, second},
                                               std::pair{second, all.size()}}) {
                    SidebarBuilder::DayRuns part;
                    QList<SidebarRowSlot> rowSlots;
                    for (qsizetype at = from; at < to; ++at) {
                        // Rows go into a part newest first, so a row newer than the last one would
                        // break the run. The first row of a part has nothing before it and must
                        // also answer no.
                        EXPECT_FALSE(part.isNewerThanLast(*all[at], std::nullopt));
                        part.append(*all[at], placed ? SidebarRowPlace::of(*all[at]) : std::nullopt);
                        rowSlots.append(SidebarRowSlot{all[at], nullptr, {}});
                    }
                    // The sections refer to rows by their position in the whole source, so the
                    // part is told where it starts. They may be made before the source holds those
                    // rows, but the rows can be read only once the part is added.
                    partSections.append(part.sections(source, from, QTimeZone::utc(), localeId()));
                    source->addPart(from, rowSlots);
                }
                QList<SidebarSection> joined;
                for (QList<SidebarSection>& sections : partSections) {
                    // Parts are joined from front to back, and a month or day cut in two becomes
                    // one again. With a cut after the second row, 1 March has one row in the first
                    // part and two in the next, and ends as a single day of three.
                    SidebarBuilder::appendSections(joined, std::move(sections));
                }
                EXPECT_EQ(joined, *whole) << placed << " " << first << " " << second;
                for (const SidebarSection& section : joined) {
                    for (const SidebarDay& day : section.days) {
                        // Joining must not make the rows: even a day put together from two parts
                        // still refers to the source.
                        EXPECT_TRUE(day.rows.isMadeOnDemand()) << placed << " " << first << " " << second;
                    }
                }
                EXPECT_EQ(SidebarOrderedIDs(source), rowIDs(*whole));
            }
        }
    }
}

TEST(SidebarSectionsTest, AStoppedBuildGivesNothingFromThe512thInfoOn)
{
    QList<SidebarEntryInfo> infos;
    QDateTime createdAt = sectionsUtc("2025-03-14T12:00:00.000Z");
    for (int i = 0; i < 512; ++i) {
        Entry made = entry(QString::number(i), "2025-03-14T12:00:00.000Z");
        // Steps of ten minutes back keep the list newest first, so no sorting is needed. The last
        // info lies 5110 minutes before the first, on 10 March, so the rows spread over several
        // days.
        made.createdAt = createdAt.addSecs(-600 * i);
        infos.append(SidebarEntryInfo(made, QTimeZone::utc(), localeId()));
    }
    std::stop_source stop;
    stop.request_stop();
    const QList<const SidebarEntryInfo*> all = pointersTo(infos);
    // The stop was requested before this build began, yet 511 infos still give a full result, as
    // the request is looked at only at intervals. One more info reaches the first look, and the
    // build then returns nothing instead of a partial list.
    const auto fewer =
        SidebarBuilder::sections(all.first(511), {}, QTimeZone::utc(), localeId(), stop.get_token());
    ASSERT_TRUE(fewer);
    qsizetype rows = 0;
    for (const SidebarSection& section : *fewer) {
        rows += section.count;
    }
    EXPECT_EQ(rows, 511);
    EXPECT_EQ(SidebarBuilder::sections(all, {}, QTimeZone::utc(), localeId(), stop.get_token()),
              std::nullopt);
    // The same infos without a stop token build normally, so it was the stop and not the number of
    // infos that emptied the result.
    EXPECT_TRUE(SidebarBuilder::sections(all, {}, QTimeZone::utc(), localeId()));
}

TEST(SidebarSectionsTest, TheUnfilteredListShowsEveryEntryWithAnInfoInListOrder)
{
    const QList<Entry> entries{entry("old", "2025-01-01T10:00:00.000Z"),
                               entry("new", "2025-03-01T10:00:00.000Z"),
                               entry("missing", "2025-02-01T10:00:00.000Z")};
    SidebarEntryInfos infos = SidebarEntryInfo::build(entries, {}, QTimeZone::utc(), localeId());
    // An entry without an info is left out of both the ids and the sections, and is not treated as
    // an error.
    infos.remove("missing");
    const SidebarResult result = SidebarBuilder::unfiltered(entries, infos, QTimeZone::utc(), localeId());
    // The ids keep the order of the entries passed in, while the sections are sorted by time. A
    // caller that wants the two to agree has to pass the entries newest first.
    EXPECT_EQ(result.orderedIDs, (QStringList{"old", "new"}));
    EXPECT_EQ(rowIDs(result.sections), (QStringList{"new", "old"}));
    // Rows made when shown are the rows the infos make at once.
    const QList<const SidebarEntryInfo*> shown{&*infos.constFind("old"), &*infos.constFind("new")};
    EXPECT_EQ(result.sections, SidebarBuilder::sections(shown, {}, QTimeZone::utc(), localeId()));
    EXPECT_FALSE(result.filtered);
    EXPECT_EQ(result.query, QString());
    EXPECT_EQ(result.matchMilliseconds, 0);

    const SidebarResult empty = SidebarBuilder::unfiltered({}, {}, QTimeZone::utc(), localeId());
    EXPECT_EQ(empty, SidebarResult{});
}

TEST(SidebarSectionsTest, TheFirstTitleOfAMonthStaysForTheProcess)
{
    // A month no other test shows, so the process-wide cache starts without it.
    const QDateTime month = sectionsUtc("1901-06-01T00:00:00.000Z");
    // The first request fixes the title for this month, here in English.
    EXPECT_EQ(MonthTitles::shared().title(month, QTimeZone::utc(), "en_US"), QStringLiteral("June 1901"));
    // Indonesian would write Juni, so the English title shows that the stored one is returned
    // whatever locale is asked for later.
    EXPECT_EQ(MonthTitles::shared().title(month, QTimeZone::utc(), "id_ID"), QStringLiteral("June 1901"));
}

} // namespace
} // namespace jg
