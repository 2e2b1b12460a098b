/*
 * Checks the figures an AppModel derives from its entries, the week's line on the home page and
 * the month's totals, and two answers about style: where the picker opens and the paper colour as
 * hex. The stats tests place entries around a local midnight, push them through AppModelProbe and
 * compare what the model then reports, so thisWeeksStart() has to agree with the fixture's clock
 * and the system time zone. The style tests work on state that outlives one step: the fixture's
 * settings, written before a model is made from them, and the process-wide Palette style.
 */
#include "JournalCore/Entries/CalendarContext.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/Palette.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <limits>
#include <QTimeZone>

namespace jg {

namespace {

using EntryStoreFixtures::sampleEntry;
using test::ModelFixture;

// The fake clock stands on Friday 14 March 2025, 09:00 UTC, which is that
// Friday in every time zone from UTC-9 to UTC+14 and the Thursday before
// west of that: either way the week began on Monday the 10th, or on Sunday
// the 9th where weeks begin on Sundays.
QDateTime thisWeeksStart()
{
    const int day = CalendarContext::current().firstDayOfWeek == Qt::Sunday ? 9 : 10;
    // Local midnight, turned into UTC: at UTC+7 the Monday begins at 17:00 UTC on Sunday the 9th.
    return QDate(2025, 3, day).startOfDay(QTimeZone::systemTimeZone()).toUTC();
}

struct Made {
    // May be negative: 0 is the first moment of this week, -1 the last millisecond of the week
    // before.
    qint64 millisecondsAfterWeekStart;
    // None: typed.
    std::optional<double> recordedSeconds;
};

QList<Entry> entriesMade(const QList<Made>& made)
{
    QList<Entry> entries;
    int serial = 0;
    for (const Made& one : made) {
        const QDateTime createdAt = thisWeeksStart().addMSecs(one.millisecondsAfterWeekStart);
        // The serial keeps ids apart when entries share one moment, as the 1200 of the last case
        // do (e0001 to e1200). The date in the id is fixed and does not follow createdAt.
        Entry entry =
            sampleEntry(QStringLiteral("2025-03-10_000000_e%1").arg(++serial, 4, 10, QChar(u'0')), createdAt);
        // Any length given, even a negative or infinite one, makes a voice entry.
        if (one.recordedSeconds) {
            entry.source = EntrySource::voice;
            entry.duration = *one.recordedSeconds;
        }
        entries.append(entry);
    }
    return entries;
}

using AppModelStatsTest = test::LoadedModelTest<test::EnglishInterfaceTest>;

} // namespace

TEST_F(AppModelStatsTest, TheHomeLineCountsThisWeeksEntriesAndTheirTalkTime)
{
    constexpr qint64 hour = 3'600'000;
    const double infinite = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QList<Made> made;
        std::optional<QString> text;
    };
    // 50 s and 40 s make 90 s, shown as 2 min, and 50 s alone shows as 1 min, so a part of a
    // minute is not simply cut off. A length of -5 or infinity still counts its entry but adds no
    // time, and without talk time the minutes are left out.
    const Case cases[] = {
        {"nothing this week", {{-1, 50.0}}, std::nullopt},
        {"one typed entry", {{2 * hour, std::nullopt}}, QStringLiteral("1 entry this week")},
        {"two voice entries and a typed one",
         {{3 * hour, 50.0}, {2 * hour, 40.0}, {hour, std::nullopt}},
         QStringLiteral("3 entries this week · 2 min")},
        {"lengths that add nothing",
         {{3 * hour, -5.0}, {2 * hour, infinite}, {hour, 50.0}},
         QStringLiteral("3 entries this week · 1 min")},
        {"exactly at the week's start",
         {{0, std::nullopt}, {-1, std::nullopt}},
         QStringLiteral("1 entry this week")},
        {"many", QList<Made>(1200, Made{hour, std::nullopt}), QStringLiteral("1200 entries this week")},
    };
    for (const Case& c : cases) {
        // Has to replace the entries of the case before: if they piled up, the third case would
        // count 4 entries instead of 3.
        AppModelProbe::applyEntries(*model, entriesMade(c.made));
        EXPECT_EQ(model->homeStatsText(), c.text) << c.name;
    }
}

TEST_F(AppModelStatsTest, MonthStatsStartAtTheFirstOfTheMonth)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime monthStart = QDate(2025, 3, 1).startOfDay(zone).toUTC();
    // One millisecond before local midnight is still February, the midnight itself is March.
    Entry before = sampleEntry(QStringLiteral("2025-02-28_235959_abcde"), monthStart.addMSecs(-1));
    Entry first = sampleEntry(QStringLiteral("2025-03-01_000000_abcde"), monthStart);
    first.source = EntrySource::voice;
    first.duration = 30;
    AppModelProbe::applyEntries(*model, {first, before});
    EXPECT_EQ(model->monthStats(), (EntryStats{1, 1, 30.0}));
    // The given moment is included: starting one millisecond earlier takes in the February entry,
    // so the count goes from 1 to 2 while the 30 seconds stay.
    EXPECT_EQ(model->stats(monthStart.addMSecs(-1)), (EntryStats{2, 1, 30.0}));
}

TEST_F(AppModelStatsTest, TheStylePickerOpensOnInkUntilAStyleWasChosen)
{
    struct Case {
        bool chosen;
        AppStyle stored;
        QStringList arguments;
        AppStyle expected;
    };
    // A stored style counts only once it was chosen, so paper with chosen false still opens on
    // ink. A --style argument wins over both, chosen or not.
    const Case cases[] = {
        {false, AppStyle::paper, {}, AppStyle::ink},
        {true, AppStyle::midnight, {}, AppStyle::midnight},
        {true, AppStyle::midnight, {QStringLiteral("--style"), QStringLiteral("paper")}, AppStyle::paper},
        {false, AppStyle::paper, {QStringLiteral("--style"), QStringLiteral("midnight")}, AppStyle::midnight},
    };
    for (const Case& c : cases) {
        // Both settings are written on every pass, so no case inherits them from the one before.
        fixture.settings->setStyle(c.stored);
        fixture.settings->setStyleChosen(c.chosen);
        const auto made = fixture.make(c.arguments);
        EXPECT_EQ(made->stylePickerInitialStyle(), c.expected) << c.arguments.join(u' ').toStdString();
    }
}

TEST_F(AppModelStatsTest, ThePaperColourIsTheStylesLightPaper)
{
    // The style is shared by the whole process, so it is kept here and put back at the end. The
    // checks between are EXPECTs, which carry on after a failure and so still reach the restore.
    const AppStyle before = Palette::style();
    Palette::setStyle(AppStyle::paper);
    EXPECT_EQ(AppModel::resolvedPaperHex(), QStringLiteral("#FBF7F0"));
    for (const AppStyle style : AppStyles::allCases) {
        Palette::setStyle(style);
        // QColor::name() writes its hex digits in lower case, the model in upper case.
        EXPECT_EQ(AppModel::resolvedPaperHex(),
                  Palette::color(Palette::tokens(style).paper.light).name().toUpper());
    }
    Palette::setStyle(before);
}

} // namespace jg
