// A week's entries condensed for the language model: which entries it sees,
// what each shows, the totals over the whole week, and the exact user
// message and system text.
#include "JournalCore/Reflections/ReflectionInput.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Reflections/ReflectionPrompt.h"
#include "JournalCore/Support/TextUnits.h"
#include "support/BuildPaths.h"

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>

namespace jg {

namespace {

const CalendarContext jakarta{QTimeZone("Asia/Jakarta")}; // UTC+7
const QString week = QStringLiteral("2026-W53");          // Mon 28 Dec 2026 to Sun 3 Jan 2027

// A local time in Jakarta, `hours` after Monday 28 December 2026 00:00.
QDateTime inWeek(double hours)
{
    // Starts from local midnight and adds the hours in UTC. Jakarta has no daylight saving, so
    // they match the local clock all week: -0.5 is Sunday 27 December 23:30 and 168 is Monday 4
    // January 00:00. Rounding to whole milliseconds absorbs fractions such as 5.0 / 60.
    return QDateTime(QDate(2026, 12, 28), QTime(0, 0), jakarta.timeZone)
        .toUTC()
        .addMSecs(std::llround(hours * 3600000));
}

// Sets neither mood, language nor tidied text; tests that depend on one of these assign it
// afterwards.
Entry entry(const QString& id, const QDateTime& createdAt, const QString& text = QStringLiteral("A note."))
{
    Entry made;
    made.id = id;
    made.createdAt = createdAt;
    made.updatedAt = createdAt;
    made.revision = 1;
    made.title = QStringLiteral("Title of ") + id;
    made.source = EntrySource::text;
    made.transcript.raw = text;
    return made;
}

Entry voice(const QString& id, const QDateTime& createdAt, double duration)
{
    Entry made = entry(id, createdAt);
    made.source = EntrySource::voice;
    made.duration = duration;
    return made;
}

ReflectionInput built(const QList<Entry>& entries, const QString& weekID = week)
{
    // A missing input fails the test through EXPECT_TRUE but does not stop it, so value_or
    // supplies a default input where dereferencing an empty optional would be undefined.
    const std::optional<ReflectionInput> input =
        ReflectionInput::build(weekID, entries, jakarta, Insights::defaultMoodKey);
    EXPECT_TRUE(input);
    return input.value_or(ReflectionInput());
}

// Tests address the prompt by line position: 1 holds the totals, 2 the moods, 3 the language and 5
// the heading above the entries. A line added to the template near the top shifts all of these.
QStringList lines(const QString& text)
{
    return text.split(u'\n');
}

QString id(int n)
{
    // Padded to two digits, so that the ids sort as text in the same order as their numbers: e09
    // before e10.
    return QStringLiteral("e%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

TEST(ReflectionInputTest, AtMost25EntriesAreShownSpreadOverTheWeekOldestFirst)
{
    // The gaps agree with taking entry round(i * (count - 1) / 24) for i from 0 to 24, halves
    // rounded up. With 26 entries, i = 12 gives 12.5 and so 13, which passes over 12; with 30, i =
    // 3 gives 3.625 and so 4, which passes over 3. The first and the last entry of the week are
    // kept in each case.
    const struct {
        int count;
        QList<int> leftOut;
    } cases[] = {
        {25, {}},
        {26, {12}},
        {30, {3, 9, 14, 20, 26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QList<Entry> entries;
        QStringList expected;
        // Given newest first, five hours apart.
        for (int n = c.count - 1; n >= 0; --n) {
            // Even the largest case stays inside the week: n = 29 lies at hour 147 of 168.
            entries.append(entry(id(n), inWeek(2 + 5 * n)));
        }
        for (int n = 0; n < c.count; ++n) {
            if (!c.leftOut.contains(n)) {
                expected.append(id(n));
            }
        }
        const ReflectionInput input = built(entries);
        EXPECT_EQ(input.entryIDs(), expected);
        // The counts cover the whole week, not just the shown entries: 30 entries give 25 ids but
        // a count of 30.
        EXPECT_EQ(input.entryCount, c.count);
        EXPECT_EQ(input.typedCount, c.count);
    }
}

TEST(ReflectionInputTest, EqualTimesGoByIdAndDeletedOrOtherWeeksEntriesCountNowhere)
{
    // Lies inside the week, so its deleted flag is the sole reason to leave it out. Its 600
    // seconds, mood and language would each show up in a total if it slipped through.
    Entry deleted = voice(QStringLiteral("deleted"), inWeek(30), 600);
    deleted.deleted = true;
    deleted.mood = QStringLiteral("sad");
    deleted.language = QStringLiteral("id");
    Entry sundayBefore = voice(QStringLiteral("before"), inWeek(-0.5), 600);
    sundayBefore.mood = QStringLiteral("sad");
    // Created at exactly 00:00 of the following Monday, which pins the end of the week as
    // exclusive.
    Entry mondayAfter = voice(QStringLiteral("after"), inWeek(7 * 24), 600);
    mondayAfter.mood = QStringLiteral("sad");
    Entry b = voice(QStringLiteral("b"), inWeek(10), 60);
    b.mood = QStringLiteral("calm");
    Entry a = entry(QStringLiteral("a"), inWeek(10));
    a.language = QStringLiteral("en");

    // The entry b comes before a in the list and both have the same time, so the expected order a,
    // b can't come from the input order.
    const ReflectionInput input = built({deleted, sundayBefore, b, mondayAfter, a});

    EXPECT_EQ(input.entryIDs(), (QStringList{"a", "b"}));
    EXPECT_EQ(input.entryCount, 2);
    EXPECT_EQ(input.voiceCount, 1);
    EXPECT_EQ(input.typedCount, 1);
    EXPECT_EQ(input.talkTime, 60);
    EXPECT_EQ(input.moodCounts, (QList<ReflectionInput::MoodCount>{{"calm", 1}}));
    EXPECT_EQ(input.dominantLanguage, "en");
    EXPECT_EQ(input.weekStart, "2026-12-28");
    EXPECT_EQ(input.weekEnd, "2027-01-03");
    EXPECT_EQ(input.timeZone, jakarta.timeZone);
}

TEST(ReflectionInputTest, EachShownEntryHasATitleATextAndOneLineInThePrompt)
{
    Entry tidyBlank =
        entry(QStringLiteral("tidy-blank"), inWeek(1), QStringLiteral("  Raw words stay as stored. "));
    // Tidied text of nothing but white space counts as missing, so the raw transcript is shown,
    // trimmed at both ends.
    tidyBlank.transcript.tidy = QStringLiteral(" \n\t ");
    tidyBlank.title = QStringLiteral(" \n ");
    Entry tidied = entry(QStringLiteral("tidied"), inWeek(2), QStringLiteral("raw"));
    tidied.transcript.tidy = QStringLiteral("\n Tidied words. \n");
    // Each line-break character becomes one space, so the \r\n pair leaves two, while the tab
    // stays and the break at the end is trimmed away.
    tidied.title = QStringLiteral("First line\r\nsecond\tline\n");
    tidied.tags = {QString(), QStringLiteral("work")};
    // One NaN added to a sum would turn the whole sum into NaN, so talk time has to skip such a
    // duration.
    Entry empty = voice(QStringLiteral("empty"), inWeek(3), std::numeric_limits<double>::quiet_NaN());
    empty.transcript.raw = QString();
    Entry negative = voice(QStringLiteral("negative"), inWeek(4), -30);
    negative.transcript.raw = QStringLiteral("Spoken {{week}} and {{entries}} as said.");

    const ReflectionInput input = built({tidyBlank, tidied, empty, negative});

    ASSERT_EQ(input.items.size(), 4);
    EXPECT_EQ(input.items[0].title, EntryID::fallbackTitle(tidyBlank));
    EXPECT_EQ(input.items[0].text, "Raw words stay as stored.");
    EXPECT_EQ(input.items[1].text, "Tidied words.");
    EXPECT_EQ(input.talkTime, 0) << "NaN and negative durations add nothing";

    const QStringList prompt = lines(input.promptText());
    // The first block starts two lines below the heading, after an empty line. If the heading is
    // not found, indexOf gives -1 and the sum is 1, which the next assertion catches.
    const qsizetype first = prompt.indexOf(QStringLiteral("The entries (4 shown, oldest first):")) + 2;
    ASSERT_GE(first, 2);
    const QStringList blocks = prompt.mid(first);
    // Four blocks of three lines with an empty line between them.
    ASSERT_EQ(blocks.size(), 4 * 3 + 3) << blocks.join(u'\n').toStdString();
    // Blocks start at every fourth line, so index 4 is the heading of the second entry, 5 its mood
    // and tags, 10 the text of the third and 14 the text of the fourth.
    EXPECT_TRUE(blocks[4].endsWith(QStringLiteral("\u00B7 First line  second\tline")))
        << blocks[4].toStdString();
    // An empty tag keeps its place in the list, hence the comma straight after the colon.
    EXPECT_EQ(blocks[5], u"mood: none \u00B7 tags: , work"_qs);
    EXPECT_EQ(blocks[10], "(no text)");
    EXPECT_EQ(blocks[14], "Spoken {{week}} and {{entries}} as said.") << "entry texts go in last";
}

// Titles, tags and moods are the author's words too: a placeholder written in
// one used to be filled by the placeholders that came after it.
TEST(ReflectionInputTest, PlaceholdersInAnAuthorsTitleTagsOrMoodStayAsWritten)
{
    Entry odd = entry(QStringLiteral("odd"), inWeek(1), QStringLiteral("The text."));
    odd.title = QStringLiteral("{{text}} and {{mood}}");
    odd.tags = {QStringLiteral("{{text}}")};
    odd.mood = QStringLiteral("{{entries}}");

    const QStringList prompt = lines(built({odd}).promptText());

    // The mood also reaches the summary line, so a placeholder inside it has to survive there as
    // well as in the entry's own block.
    EXPECT_EQ(prompt[2], "Moods: {{entries}} 1.");
    ASSERT_GE(prompt.size(), 3);
    // Counted from the end, a last entry with a one-line text takes three lines: heading, mood
    // with tags, then text.
    EXPECT_TRUE(prompt[prompt.size() - 3].endsWith(u"\u00B7 {{text}} and {{mood}}"_qs))
        << prompt[prompt.size() - 3].toStdString();
    EXPECT_EQ(prompt[prompt.size() - 2], u"mood: {{entries}} \u00B7 tags: {{text}}"_qs);
    EXPECT_EQ(prompt.last(), "The text.");
}

TEST(ReflectionInputTest, LongTextsAreCutTo1200CharactersAndNoFurther)
{
    // The thumb with its skin tone and the e with its combining accent count as one character
    // each, though they take four and two UTF-16 units. The unit is thus ten characters but 14
    // units long, and a limit applied to QString::size() would cut far too early.
    const QString unit = u"words \U0001F44D\U0001F3FD e\u0301 "_qs; // ten characters
    // 120 units make 1200 characters; trimming drops the last space and the exclamation mark
    // brings the count back to 1200, exactly the limit.
    const QString exact = unit.repeated(120).trimmed() + u'!';
    ASSERT_EQ(TextUnits::characterCount(exact), 1200);
    const QString long1500 = unit.repeated(150);

    const ReflectionInput input = built({entry(QStringLiteral("long"), inWeek(1), long1500),
                                         entry(QStringLiteral("exact"), inWeek(2), exact)});

    const QString cut = input.items[0].text;
    EXPECT_LE(TextUnits::characterCount(cut), ReflectionInput::maxCharsPerEntry);
    // The ellipsis counts towards the limit. The lower bound leaves room to cut somewhat before
    // the limit but not to throw away much more text than needed.
    EXPECT_GT(TextUnits::characterCount(cut), 1100);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    // Without its ellipsis, the cut text must be an unchanged beginning of the original.
    EXPECT_TRUE(long1500.startsWith(cut.chopped(1)));
    EXPECT_EQ(input.items[1].text, exact);
}

TEST(ReflectionInputTest, TotalsCoverTheWholeWeek)
{
    const auto moodsLine = [](const QList<std::optional<QString>>& moods) {
        QList<Entry> entries;
        for (qsizetype i = 0; i < moods.size(); ++i) {
            entries.append(entry(id(int(i)), inWeek(double(i))));
            entries.last().mood = moods[i];
        }
        return lines(built(entries).promptText())[2];
    };
    // Moods are counted without regard to case, and blank ones count as not recorded. Equal counts
    // go alphabetically: calm and happy both have 2, and calm comes first although happy was
    // entered first.
    EXPECT_EQ(moodsLine({"happy", "Calm", "sad", std::nullopt, "  ", "calm", "happy"}),
              "Moods: calm 2, happy 2, sad 1.");
    EXPECT_EQ(moodsLine({std::nullopt, " "}), "Moods: none recorded.");

    // Seconds are summed and then rounded to the nearest minute, halves up: 89 is 1.48 minutes and
    // gives 1, 90 is 1.5 and gives 2, 29 gives 0. The pair 60 and 29.5 makes 89.5 seconds and
    // gives 1; rounding the seconds to 90 first would give 2.
    const struct {
        QList<double> spoken;
        qint64 minutes;
    } talk[] = {{{89}, 1}, {{90}, 2}, {{29}, 0}, {{60, 29.5}, 1}, {{}, 0}};
    for (const auto& t : talk) {
        QList<Entry> entries;
        for (qsizetype i = 0; i < t.spoken.size(); ++i) {
            entries.append(voice(id(int(i)), inWeek(double(i)), t.spoken[i]));
        }
        // A typed entry with a duration never adds talk time.
        Entry typed = entry(QStringLiteral("typed"), inWeek(50));
        // If counted, these 600 seconds would add ten minutes to each expected line.
        typed.duration = 600;
        entries.append(typed);
        EXPECT_EQ(lines(built(entries).promptText())[1],
                  QStringLiteral("Entries this week: %1 (%2 spoken, 1 written), about %3 minutes spoken.")
                      .arg(t.spoken.size() + 1)
                      .arg(t.spoken.size())
                      .arg(t.minutes));
    }
}

TEST(ReflectionInputTest, TheLanguageLineNamesTheLanguageMostEntriesAreIn)
{
    const QString english =
        QStringLiteral("I think that we went to the lake and it was good for the family.");
    const QString indonesian =
        QStringLiteral("Saya dan keluarga pergi ke danau dan itu sangat menyenangkan sekali.");
    // Codes are reduced to a base language before counting: id, id and ind make three, as do en,
    // en-US and ENG, and the tie goes to en although id was entered first. An entry without a
    // stored language is judged by its text, and "ok" is too little to decide on. French is a
    // known code but has no sentence of its own, so it gets the general one.
    const struct {
        const char* name;
        QList<std::pair<std::optional<QString>, QString>> entries; // stored language, text
        const char* line;
    } cases[] = {
        {"three and three: en comes first",
         {{"id", ""}, {"en", ""}, {"id", ""}, {"en-US", ""}, {"ind", ""}, {"ENG", ""}},
         "Write in English."},
        {"guessed from the text",
         {{std::nullopt, indonesian}, {std::nullopt, indonesian}, {"en", ""}},
         "Write in Indonesian."},
        {"another language", {{"fr", ""}}, "Write in the language most entries are written in."},
        {"none known",
         {{std::nullopt, "ok"}, {" ", ""}},
         "Write in the language most entries are written in."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Entry> entries;
        for (const auto& [language, text] : c.entries) {
            entries.append(entry(id(int(entries.size())), inWeek(double(entries.size())), text));
            entries.last().language = language;
        }
        EXPECT_EQ(lines(built(entries).promptText())[3], QString::fromLatin1(c.line));
    }
    EXPECT_EQ(ReflectionInput::dominantLanguageOf({entry("x", inWeek(1), english)}), "en");
    EXPECT_EQ(ReflectionInput::dominantLanguageOf({}), std::nullopt);
}

// The date is written in the input's zone with English names, whatever the
// process's own zone and locale are.
TEST(ReflectionInputTest, TheWorkedEntryBlockReadsLineForLineInAnyProcessZoneAndLocale)
{
    const QByteArray zone = qgetenv("TZ");
    const QByteArray locale = qgetenv("LC_ALL");
    const QLocale defaultLocale;
    const auto restore = qScopeGuard([&] {
        qputenv("TZ", zone);
        qputenv("LC_ALL", locale);
        tzset();
        QLocale::setDefault(defaultLocale);
    });
    // The walk at 21:05 in Jakarta is 06:05 in Los Angeles, so a date formatted in the process
    // zone would show the wrong hour, and one formatted in the default locale would show
    // Indonesian day and month names.
    qputenv("TZ", "America/Los_Angeles");
    qputenv("LC_ALL", "id_ID.UTF-8");
    // The C library takes up a changed TZ when tzset runs, so this has to follow qputenv.
    tzset();
    QLocale::setDefault(QLocale(QStringLiteral("id_ID")));

    Entry walk = entry(QStringLiteral("walk"), QDateTime(QDate(2026, 12, 29), QTime(21, 5), jakarta.timeZone),
                       QStringLiteral("We walked to the lake"));
    walk.title = QStringLiteral("Long walk");
    walk.mood = QStringLiteral("calm");
    walk.tags = {QStringLiteral("family"), QStringLiteral("outdoors")};

    // The extra entry before the walk makes the walk number 2, which shows that numbering starts
    // at 1 and follows time.
    const QStringList prompt = lines(built({entry(QStringLiteral("first"), inWeek(1)), walk}).promptText());

    ASSERT_GE(prompt.size(), 3);
    EXPECT_EQ(prompt.mid(prompt.size() - 3),
              (QStringList{u"[2] Tue 29 Dec 2026 21:05 \u00B7 Long walk"_qs,
                           u"mood: calm \u00B7 tags: family, outdoors"_qs, "We walked to the lake"}));
}

TEST(ReflectionInputTest, OnlyValidWeeksGiveAnInputAndAnEmptyWeekStillOne)
{
    // ISO year 2025 has 52 weeks, so W53 is well formed but does not exist, while 2026 does have a
    // week 53. The second id lacks its W.
    EXPECT_EQ(ReflectionInput::build(QStringLiteral("2025-W53"), {}, jakarta, Insights::defaultMoodKey),
              std::nullopt);
    EXPECT_EQ(ReflectionInput::build(QStringLiteral("2026-53"), {}, jakarta, Insights::defaultMoodKey),
              std::nullopt);

    // Falls on Sunday 27 December at 00:00, a day before the week starts, so the week has no
    // entries and yet gives a complete prompt with zeros.
    const ReflectionInput input = built({entry(QStringLiteral("other week"), inWeek(-24))});
    EXPECT_TRUE(input.items.isEmpty());
    EXPECT_EQ(input.dominantLanguage, std::nullopt);
    const QStringList prompt = lines(input.promptText());
    EXPECT_EQ(prompt[1], "Entries this week: 0 (0 spoken, 0 written), about 0 minutes spoken.");
    EXPECT_EQ(prompt[5], "The entries (0 shown, oldest first):");
}

TEST(ReflectionInputTest, TheSystemTextIsPinnedAndAFixtureWeeksMessageMatchesItsFile)
{
    // Size and hash pin the text byte for byte, so a deliberate change of wording, even of one
    // space, means updating both values here.
    const QByteArray system = ReflectionPrompt::system().toUtf8();
    EXPECT_EQ(system.size(), 1277);
    EXPECT_EQ(QCryptographicHash::hash(system, QCryptographicHash::Sha256).toHex(),
              "8e239fac47ceabffad1c8882cdee0cb96d7900a5a328623d4ef727ff4786c57d");
    EXPECT_FALSE(ReflectionPrompt::userTemplate().endsWith(u'\n'));
    EXPECT_FALSE(ReflectionPrompt::entryTemplate().endsWith(u'\n'));

    // The hours agree with the times in the ids: 7.25 is Monday 07:15, 45 hours and 5 minutes is
    // Tuesday 21:05, and 138.5 is Saturday 18:30. The two recordings last 200 and 95 seconds, 295
    // together, which rounds to 5 minutes.
    Entry monday = voice(QStringLiteral("2026-12-28_071500_ab3cd"), inWeek(7.25), 200);
    monday.title = QStringLiteral("Back to the routine");
    monday.transcript.raw = QStringLiteral("um so back to work after the break");
    monday.transcript.tidy = QStringLiteral("Back to work after the break. The office was quiet.");
    monday.mood = QStringLiteral("tired");
    monday.tags = {QStringLiteral("work")};
    monday.language = QStringLiteral("en");
    Entry walk = voice(QStringLiteral("2026-12-29_210500_xk4mp"), inWeek(24 + 21 + 5.0 / 60), 95);
    walk.title = QStringLiteral("Long walk");
    walk.transcript.raw = QStringLiteral("We walked to the lake.\nThe kids raced ahead.");
    walk.mood = QStringLiteral("calm");
    walk.tags = {QStringLiteral("family"), QStringLiteral("outdoors")};
    walk.language = QStringLiteral("en");
    Entry typed = entry(QStringLiteral("2027-01-02_183000_pq7rs"), inWeek(5 * 24 + 18.5),
                        QStringLiteral("Jalan sore di taman, tenang sekali."));
    typed.title = QString();
    typed.mood = QStringLiteral("calm");
    typed.language = QStringLiteral("id");

    QFile golden(test::BuildPaths::fixture(u"reflections/2026-W53-prompt.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The entries go in newest first. The message itself ends without a line break, so one is
    // added to match the end of the stored file.
    EXPECT_EQ(built({typed, walk, monday}).promptText().toUtf8() + '\n', golden.readAll());
}

} // namespace jg
