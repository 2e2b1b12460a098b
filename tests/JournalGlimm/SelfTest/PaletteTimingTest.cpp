// The palette self-test's measuring pieces: the statistics text, the stall
// probe and the query benchmark with its synthetic journal.
#include "JournalGlimm/SelfTest/PaletteTiming.h"

#include "JournalGlimm/SelfTest/PaletteHeartbeat.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

namespace jg {

namespace {

using namespace std::chrono_literals;

// The cases fix four rules: no values give "n/a" rather than a number, input need not be sorted
// ({3, 1, 2} gives 2), an even count takes the higher of the two middle values ({1, 2, 3, 4} gives
// 3, not 2.5), and figures are rounded to three decimals, so 0.0004 prints as 0.000.
TEST(PaletteTimingTest, StatsGiveTheUpperMedianAndTheMaximum)
{
    const struct {
        QList<double> values;
        const char* text;
    } cases[] = {
        {{}, "n/a"},
        {{3, 1, 2}, "median 2.000 / max 3.000 ms"},
        {{1, 2, 3, 4}, "median 3.000 / max 4.000 ms"},
        {{0.0004}, "median 0.000 / max 0.000 ms"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaletteTiming::stats(c.values), QString::fromLatin1(c.text));
    }
}

TEST(PaletteTimingTest, StatsAreWrittenInTheCLocaleWhateverTheUsersLocale)
{
    // A default-constructed QLocale copies the current default. It is put back at the end because
    // the default is process-wide and would leak into later tests. The check in between is an
    // EXPECT, so a failure still reaches the restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PaletteTiming::stats({1.5}), QStringLiteral("median 1.500 / max 1.500 ms"));
    QLocale::setDefault(saved);
}

TEST(PaletteTimingTest, HeartbeatCountsTheGapBeyondItsInterval)
{
    PaletteHeartbeat heartbeat;
    // Ticks take their time as an argument, so the gaps here are exact and no real waiting is
    // involved. The first tick has nothing before it and therefore counts no stall.
    const PaletteHeartbeat::Clock::time_point start{};
    heartbeat.tick(start);
    EXPECT_EQ(heartbeat.maxStall, 0);
    heartbeat.tick(start + 4ms);
    EXPECT_NEAR(heartbeat.maxStall, 0, 1e-9);
    // The gap since the last tick is 64 - 4 = 60 ms; less the 4 ms interval, that is a stall of 56
    // ms.
    heartbeat.tick(start + 64ms);
    EXPECT_NEAR(heartbeat.maxStall, 56, 1e-9);
    // A shorter gap later leaves the largest in place.
    heartbeat.tick(start + 74ms);
    EXPECT_NEAR(heartbeat.maxStall, 56, 1e-9);
}

TEST(PaletteTimingTest, HeartbeatTicksOnTheEventLoopUntilStopped)
{
    PaletteHeartbeat heartbeat;
    heartbeat.start();
    EXPECT_TRUE(heartbeat.isRunning());
    // qWaitFor runs the event loop that the heartbeat needs in order to tick. The 30 s is only an
    // upper limit, as the wait ends with the first tick.
    EXPECT_TRUE(QTest::qWaitFor([&heartbeat] { return heartbeat.last.has_value(); }, 30'000));
    heartbeat.stop();
    EXPECT_FALSE(heartbeat.isRunning());
}

TEST(PaletteTimingTest, SyntheticEntriesFollowTheirTable)
{
    const Entry first = PaletteTiming::syntheticEntry(0);
    EXPECT_EQ(first.id, QStringLiteral("2025-01-01_000000_p00000"));
    EXPECT_EQ(first.title, QStringLiteral("Morning rain 0"));
    EXPECT_EQ(first.tags, (QStringList{"work", "family"}));
    EXPECT_EQ(first.mood, QStringLiteral("happy"));
    EXPECT_EQ(first.summary, QStringLiteral("A note about morning."));
    EXPECT_EQ(first.createdAt, PaletteTiming::fixedNow());
    EXPECT_EQ(first.updatedAt, first.createdAt);
    EXPECT_EQ(first.transcript.raw.toString().split(u' ').size(), 60);
    EXPECT_TRUE(first.transcript.raw.toString().startsWith(QStringLiteral("morning river dinner ")));
    EXPECT_EQ(first.transcript.tidy, first.transcript.raw);
    EXPECT_EQ(first.pipeline.stage, PipelineStage::done);

    const Entry last = PaletteTiming::syntheticEntry(1999);
    EXPECT_EQ(last.id, QStringLiteral("2025-01-01_000000_p01999"));
    EXPECT_EQ(last.title, QStringLiteral("Mangoes friends 1999"));
    EXPECT_EQ(last.tags, (QStringList{"health", "reading"}));
    EXPECT_EQ(last.mood, QStringLiteral("neutral"));
    // Each entry is 9000 s (2.5 hours) older than the one before, so number 1999 lies 17,991,000
    // s, about 208 days, before the fixed time. The date inside the id does not follow: it is the
    // same for both entries.
    EXPECT_EQ(last.createdAt, PaletteTiming::fixedNow().addSecs(-9000LL * 1999));
    EXPECT_EQ(PaletteTiming::fixedNow().toSecsSinceEpoch(), 1'792'540'800);
}

TEST(PaletteTimingTest, AnEmptyJournalStillTimesEveryQuery)
{
    const PaletteTiming::Result result = PaletteTiming::measure(0);
    EXPECT_GE(result.maxQuery, 0);
    EXPECT_TRUE(result.summary.contains(QStringLiteral(", 14 queries; ")));
    // Anchored at both ends, so extra text fails too. Build and cold times carry one decimal, the
    // per-query times three.
    const QRegularExpression form(QStringLiteral(
        R"(^results\(for:\) on 0 synthetic entries off the main thread: index build [0-9]+\.[0-9] ms \(once per )"
        R"(opening\); per query avg [0-9]+\.[0-9]{3} ms, max [0-9]+\.[0-9]{3} ms \('[^']+'\), 14 queries; cold )"
        R"(\(index \+ query\) [0-9]+\.[0-9] ms$)"));
    EXPECT_TRUE(form.match(result.summary).hasMatch()) << result.summary.toStdString();
}

} // namespace

} // namespace jg
