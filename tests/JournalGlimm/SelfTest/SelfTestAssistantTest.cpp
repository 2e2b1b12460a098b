// The canned assistant of the self-test mode: its answers in both languages
// through the real reply parser, its weekly reflection, and its wait.
#include "JournalGlimm/SelfTest/SelfTestAssistant.h"

#include "JournalCore/Support/JournalError.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <thread>

using namespace jg;
using test::FakeClock;

namespace {

const QString english = QStringLiteral("What made me happy this month?");
const QString indonesian = QStringLiteral("Kapan terakhir aku ketemu Sari?");

// `count` may be 3 at most, as there are three titles to take from. Sources are numbered from 1,
// and the number is also the day in the ID: source 2 is 2026-12-02_080000_abcde. The question in
// the context stays English even for the Indonesian cases.
AskContext contextOf(int count)
{
    AskContext context;
    context.question = english;
    // The quotation marks inside the first title must come through the answer unchanged.
    const QStringList titles{QStringLiteral("Market with \"Sari\""), QStringLiteral("Rain walk"),
                             QStringLiteral("Late tea")};
    for (int index = 0; index < count; ++index) {
        AskSource source;
        source.number = index + 1;
        source.entryID = QStringLiteral("2026-12-0%1_080000_abcde").arg(index + 1);
        source.title = titles.at(index);
        context.sources.append(source);
    }
    return context;
}

ReflectionInput::Item item(const QString& title, const QStringList& tags = {})
{
    ReflectionInput::Item made;
    // The ID follows from the title, so items of one week need different titles to have different
    // IDs.
    made.entryID = QStringLiteral("id-") + title;
    made.title = title;
    made.tags = tags;
    return made;
}

// The week runs from Monday to Sunday. entryCount follows the list here, but it is a field of its
// own, and a test can set it apart from the list.
ReflectionInput week(const QList<ReflectionInput::Item>& items)
{
    ReflectionInput input;
    input.weekID = QStringLiteral("2026-W51");
    input.weekStart = QStringLiteral("2026-12-14");
    input.weekEnd = QStringLiteral("2026-12-20");
    input.items = items;
    input.entryCount = items.size();
    return input;
}

} // namespace

TEST(SelfTestAssistantTest, AnswersFollowTheQuestionsLanguageAndCiteTheFirstTwoSources)
{
    struct Case {
        QString question;
        int sources;
        QString text;
        QStringList cited;
    };
    const QString first = QStringLiteral("2026-12-01_080000_abcde");
    const QString second = QStringLiteral("2026-12-02_080000_abcde");
    const QList<Case> cases{
        {english, 0, QStringLiteral("I couldn't find that in your entries."), {}},
        {english,
         1,
         QStringLiteral("That was \u201CMarket with \"Sari\"\u201D [1]. It sounds like a warm day."),
         {first}},
        {english,
         3,
         QStringLiteral(
             "Mostly \u201CMarket with \"Sari\"\u201D [1], and also \u201CRain walk\u201D [2]. Small, good "
             "moments."),
         {first, second}},
        {indonesian, 0, QStringLiteral("Aku tidak menemukan itu di catatanmu."), {}},
        {indonesian,
         1,
         QStringLiteral(
             "Terakhir kali ada di \u201CMarket with \"Sari\"\u201D [1]. Kedengarannya hari yang hangat."),
         {first}},
        {indonesian,
         3,
         QStringLiteral(
             "Terakhir kali ada di \u201CMarket with \"Sari\"\u201D [1], dan sebelumnya di \u201CRain "
             "walk\u201D [2]."),
         {first, second}},
        // No verdict from the language guess: English.
        {QStringLiteral("Sari?"),
         1,
         QStringLiteral("That was \u201CMarket with \"Sari\"\u201D [1]. It sounds like a warm day."),
         {first}},
    };
    // With a delay of 0 the answers come without anyone moving the fake clock, so this test needs
    // no second thread.
    SelfTestAssistant assistant(0, std::make_shared<FakeClock>());
    for (const Case& testCase : cases) {
        const AskContext context = contextOf(testCase.sources);
        // The language argument is not what decides.
        const AskAnswer answer = assistant.answer(testCase.question, context, QStringLiteral("id"), {});
        EXPECT_EQ(answer.text, testCase.text) << testCase.question.toStdString() << " " << testCase.sources;
        EXPECT_EQ(answer.citedEntryIDs, testCase.cited)
            << testCase.question.toStdString() << " " << testCase.sources;
        // With three sources only the first two are cited, but all three count as used.
        EXPECT_EQ(answer.usedEntryIDs, context.entryIDs());
    }
}

// The two bullets take the second and third titles and fall back to the last one in a shorter
// week: A and B give B twice. An empty week has set phrases in place of titles.
TEST(SelfTestAssistantTest, TheReflectionNamesTheWeeksFirstAndLastTitlesWhateverItsLength)
{
    struct Case {
        QList<ReflectionInput::Item> items;
        QString first, second, third, last;
    };
    const QList<Case> cases{
        {{}, "a quiet start", "a quiet start", "a quiet end", "a quiet end"},
        {{item("X")}, "X", "X", "X", "X"},
        {{item("A"), item("B")}, "A", "B", "B", "B"},
        {{item("A"), item("B"), item("C"), item("D")}, "A", "B", "C", "D"},
    };
    for (const Case& testCase : cases) {
        ReflectionInput input = week(testCase.items);
        // Set to 1 whatever the list holds: the printed number comes from this field, so the
        // expected sentence reads "1 entries" in each case.
        input.entryCount = 1;
        const Reflection reflection = SelfTestAssistant::reflection(input, FakeClock::defaultStart());
        EXPECT_EQ(
            reflection.text,
            QStringLiteral("This week began with \u201C") + testCase.first +
                QStringLiteral("\u201D and ended with \u201C") + testCase.last +
                QStringLiteral("\u201D. In between there were 1 entries, and you came back to the same few "
                               "things more than once.\n\n- ") +
                testCase.second + QStringLiteral("\n- ") + testCase.third +
                QStringLiteral("\n\nIt reads like a week of small steadiness, with room for the harder days "
                               "too."));
        EXPECT_EQ(reflection.entryIDs, input.entryIDs());
    }
}

TEST(SelfTestAssistantTest, TheReflectionFillsEveryFieldFromTheWeek)
{
    // walk 3, coffee 3, work 2, rain 2, music 1; a tag twice in one item counts twice.
    ReflectionInput input =
        week({item("Mon", {"walk", "coffee", "work"}), item("Tue", {"walk", "coffee"}),
              item("Wed", {"walk", "coffee", "music"}), item("Thu", {"work", "rain", "rain"})});
    input.moodCounts = {{"calm", 3}, {"happy", 2}, {"tired", 1}};
    // The time is passed in, so both dates of the reflection can be compared exactly.
    const QDateTime now = FakeClock::defaultStart();
    const Reflection reflection = SelfTestAssistant::reflection(input, now);
    EXPECT_EQ(reflection.id, "2026-W51");
    EXPECT_EQ(reflection.weekStart, "2026-12-14");
    EXPECT_EQ(reflection.weekEnd, "2026-12-20");
    EXPECT_EQ(reflection.createdAt, now);
    EXPECT_EQ(reflection.updatedAt, now);
    EXPECT_EQ(reflection.revision, 1);
    EXPECT_EQ(reflection.client, "mac");
    EXPECT_EQ(reflection.language, "en");
    EXPECT_EQ(reflection.provider, "self-test");
    EXPECT_EQ(reflection.entryIDs, QStringList({"id-Mon", "id-Tue", "id-Wed", "id-Thu"}));
    // The four most frequent tags are kept and ties go by the alphabet: coffee and walk with 3,
    // then rain and work with 2. Music, with 1, falls out.
    EXPECT_EQ(reflection.themes, QStringList({"coffee", "walk", "rain", "work"}));
    // Calm with 3 and happy with 2 are named; tired, in third place, is left out.
    EXPECT_EQ(reflection.moodSummary, "Mostly calm and happy, with a few softer days.");
    EXPECT_EQ(reflection.question, "What would you like more of next week?");

    // A single mood is named without "and", and the summary stays English although the language
    // field becomes "id".
    input.moodCounts = {{"calm", 1}};
    input.dominantLanguage = QStringLiteral("id");
    const Reflection oneMood = SelfTestAssistant::reflection(input, now);
    EXPECT_EQ(oneMood.moodSummary, "Mostly calm, with a few softer days.");
    EXPECT_EQ(oneMood.language, "id");
    input.moodCounts.clear();
    EXPECT_EQ(SelfTestAssistant::reflection(input, now).moodSummary, "A week without many moods noted.");
}

TEST(SelfTestAssistantTest, ARequestWaitsItsDelayAndACancelledWaitThrowsWithoutAnAnswer)
{
    const auto clock = std::make_shared<FakeClock>();
    SelfTestAssistant assistant(0.9, clock);
    std::optional<AskAnswer> answered;
    // The answer waits on the fake clock, so it runs on a thread of its own. `answered` is read
    // only after the join, when the thread can no longer write it.
    std::thread answering([&] { answered = assistant.answer(english, contextOf(1), std::nullopt, {}); });
    // The clock may move only once the thread is asleep; time advanced earlier would not count
    // towards its wait.
    ASSERT_TRUE(clock->waitForBlockedSleepers(1));
    clock->advance(0.9);
    answering.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->citedEntryIDs.size(), 1);

    std::stop_source stop;
    bool cancelled = false;
    std::optional<Reflection> reflected;
    // The exception is caught inside the thread, because one that left the thread function would
    // end the whole process through std::terminate.
    std::thread reflecting([&] {
        try {
            reflected = assistant.reflect(week({item("X")}), stop.get_token());
        } catch (const JournalError& error) {
            // An error of another kind leaves this false and fails the check below.
            cancelled = error.kind() == JournalError::Kind::cancelled;
        }
    });
    ASSERT_TRUE(clock->waitForBlockedSleepers(1));
    // The clock is not moved this time, so the stop request alone must end the wait.
    stop.request_stop();
    reflecting.join();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(reflected);
}
