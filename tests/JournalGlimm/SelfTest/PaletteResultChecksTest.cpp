// The palette's fixed table of result checks: every one passes, once, in
// its order and with its label, whatever the machine's time zone.
#include "JournalGlimm/SelfTest/PaletteResultChecks.h"

#include "support/EnglishInterface.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace jg {

namespace {

// Runs the palette's fixed check table and compares what it reports with a literal list. The table
// calls back with a pass flag and a label for each check; the test collects these in call order,
// then requires that all passed and that the labels equal the list. The whole test is repeated for
// several time zones.
struct Reported {
    bool passed;
    QString label;
};

// Labels with "got" contain the computed text, so they pin results as well as wording. The dates
// fit a today of Wednesday 21 October 2026: yesterday is Tuesday 20 October, and '25 dec' means
// 2025 because that day has not yet come in 2026.
const QStringList expectedLabels{
    "empty query: Recent (5 newest) + Actions (recent[5] actions[14])",
    "entry date 'Today 07:00' (got 'Today 07:00')",
    "typed entry row carries the pencil",
    "entry date 'Mon 19 Oct' (got 'Mon 19 Oct')",
    "entry date 'Yesterday' (got 'Yesterday')",
    "day text 'Selasa, 20 Oktober' (id) and 'Sun 12 Oct 2025' (another year)",
    "'cafe' and 'CAFÉ' match 'Café with Kiwi'",
    "ranking for 'garden': title prefix (newest first) > title contains > tag > text",
    "every word must match ('garden party')",
    "words may match in different fields ('kiwi friends')",
    "text past the first 200 characters is not searched ('zebra')",
    "at most 8 entries ('walk' has 12)",
    "newest first within a rank ('Walk 12')",
    "'today' / 'hari ini' -> Go to today",
    "'yesterday' / 'kemarin' -> Go to yesterday ('Go to Tuesday 20 October')",
    "'12 oct' -> 12 Oct (no entries: open calendar for October)",
    "'12 october' -> 12 Oct (no entries: open calendar for October)",
    "'12 okt' -> 12 Oct (no entries: open calendar for October)",
    "'oct 12' -> 12 Oct (no entries: open calendar for October)",
    "'2026-10-12' -> 12 Oct (no entries: open calendar for October)",
    "'12 Oct 2026' -> 12 Oct (no entries: open calendar for October)",
    "'mon 12 oct' -> 12 Oct (no entries: open calendar for October)",
    "a day without entries says so ('No entries on Mon 12 Oct')",
    "'19 oct' -> that day's earliest entry",
    "'october' / 'oktober 2026' -> calendar for October 2026",
    "'november' -> November 2025 (the latest past one)",
    "'25 dec' -> 25 Dec 2025",
    "'monday' / 'senin' -> Mon 19 Oct",
    "'wednesday' on a Wednesday -> today",
    "'31 feb' is not a date",
    "'yest' is a weak yesterday",
    "a full date leads the results",
    "'#friends' / '#fri' -> Show entries tagged #friends",
    "'friends' (a known tag) -> the tag first",
    "'happy' / 'senang' -> entries that felt happy",
    "'sedih' -> entries that felt sad",
    "'home' -> Home first",
    "'beranda' (Indonesian) -> Home",
    "'sett' -> Settings",
    "'dark' -> Appearance: Dark",
    "'Lock journal' only when the lock is enabled",
    "'Sync now' only when sync is configured",
    "every action listed on the empty query when available",
    "actions show their shortcuts (Ctrl+N Ctrl+Shift+N Ctrl+0 Ctrl+2 Ctrl+, Ctrl+Shift+E Ctrl+F Ctrl+Shift+R "
    "Ctrl++ Ctrl+-)",
    "no match: only 'Search all entries for “zzqx”'",
};

// The fixture already brings the gtest base class, so only the parameter interface is added.
class PaletteResultChecksTest : public test::EnglishInterfaceTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(PaletteResultChecksTest, EveryCheckPassesInOrderWithItsLabel)
{
    QList<Reported> reported;
    // Fills a local list that is read right after run returns, so the callbacks must be over by
    // then.
    const PaletteResultChecks::Check collect = [&reported](bool passed, const QString& label) {
        reported.append({passed, label});
    };
    PaletteResultChecks::run(collect, QTimeZone(GetParam()));

    QStringList labels;
    for (const Reported& check : reported) {
        labels.append(check.label);
        // Not fatal, so one run names each failed check.
        EXPECT_TRUE(check.passed) << check.label.toStdString();
    }
    EXPECT_EQ(labels.size(), 45);
    // List equality also catches a label that is repeated, missing or out of order.
    EXPECT_EQ(labels, expectedLabels);
}

// Jakarta is ahead of UTC and New York behind it, so a check that worked out its day in another
// zone could land on the wrong date.
INSTANTIATE_TEST_SUITE_P(TimeZones, PaletteResultChecksTest,
                         ::testing::Values("Asia/Jakarta", "America/New_York", "Europe/London"));

} // namespace

} // namespace jg
