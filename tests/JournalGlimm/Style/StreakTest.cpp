/*
 * Checks the sentence that describes a streak in two languages, and the pixels of the label that
 * draws it beside a star. Both languages are judged by one table. The English rows are compared in
 * this process, while the Indonesian ones are made in a child process that reports each result
 * under its row's name for the parent to look up. That keeps the change of launch language out of
 * the parent.
 */
#include "JournalGlimm/Style/Streak.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StreakLabel.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

// The name labels a failure and is also the key of the child's report, so two rows must not share
// one. An empty optional means that no sentence is expected.
const struct {
    Insights::Streak streak;
    const char* name;
    std::optional<QString> english;
    std::optional<QString> indonesian;
} sentences[] = {
    {{0, 0}, "none", std::nullopt, std::nullopt},
    {{0, 1}, "best1", QStringLiteral("Best streak: 1 day"), QStringLiteral("Rekor beruntun: 1 hari")},
    {{0, 5}, "best5", QStringLiteral("Best streak: 5 days"), QStringLiteral("Rekor beruntun: 5 hari")},
    {{1, 1},
     "current1",
     QStringLiteral("1-day streak \u00B7 best 1"),
     QStringLiteral("1 hari beruntun \u00B7 terbaik 1")},
    {{3, 7},
     "current3",
     QStringLiteral("3-day streak \u00B7 best 7"),
     QStringLiteral("3 hari beruntun \u00B7 terbaik 7")},
};

// Has to match the suite and the name of the child test below, which is found by this text.
const QString streakChildTest = QStringLiteral("StreakIndonesianChild.ReportsTheSentences");

class StreakTest : public test::EnglishInterfaceTest {};

} // namespace

// Runs only as the child of the Indonesian case below.
TEST(StreakIndonesianChild, ReportsTheSentences)
{
    // A plain run of the whole binary reaches this test too, and there it must not switch the
    // language.
    if (test::childMode().isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the Indonesian case";
    }
    // Comes before the first sentence is asked for, so that the rows are made in Indonesian.
    ASSERT_TRUE(L10n::setLaunchLanguage(AppLanguage::id));
    for (const auto& row : sentences) {
        // A report carries text, so a missing sentence travels as "(none)". The parent puts the
        // same word in for its empty rows.
        test::report(row.name, Streak::sentence(row.streak).value_or(QStringLiteral("(none)")));
    }
}

TEST_F(StreakTest, TheSentenceNamesTheCurrentRunWithTheBestElseTheBestAloneElseNothing)
{
    for (const auto& row : sentences) {
        EXPECT_EQ(Streak::sentence(row.streak), row.english) << row.name;
    }
}

TEST_F(StreakTest, TheSentenceSpeaksIndonesianInAnIndonesianInterface)
{
    const test::ChildRun run = test::runChildTest(streakChildTest, QStringLiteral("indonesian"));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const auto& row : sentences) {
        EXPECT_EQ(run.reported.value(row.name), row.indonesian.value_or(QStringLiteral("(none)")))
            << row.name;
    }
}

TEST_F(StreakTest, TheLabelsStarIsGoldWithTheHappyRingOnlyInTheLightAppearance)
{
    const QString text = QStringLiteral("3-day streak \u00B7 best 7");
    StreakLabel label(text, 24);
    EXPECT_EQ(label.accessibleName(), text) << "the star is not read";
    const StreakLabel::Layout layout = StreakLabel::layout(text, 24, StreakLabel::defaultFont());
    EXPECT_EQ(label.sizeHint(), layout.size.toSize());
    // The text begins after the 24 px star and a 5 px gap, at 29.
    EXPECT_EQ(layout.text.left(), 24 + 5);

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QImage image = test::painted(label, dark);
        const QColor gold = Palette::gold().resolve(dark);
        EXPECT_TRUE(test::opaqueNear(image.pixel(layout.star.center().toPoint()), gold));
        // Along the star's edge, any colour other than gold is the outline.
        int outlined = 0;
        const QRect star = layout.star.toAlignedRect();
        for (int y = star.top(); y <= star.bottom(); ++y) {
            for (int x = star.left(); x <= star.right(); ++x) {
                // Undoes the premultiplied alpha. Otherwise a half-covered gold pixel at the edge
                // would read as a darker colour and count as outline.
                const QColor pixel = QColor::fromRgba(qUnpremultiply(image.pixel(x, y)));
                if (pixel.alpha() > 128 && !test::opaqueNear(pixel.rgb(), gold, 6)) {
                    ++outlined;
                }
            }
        }
        if (dark) {
            EXPECT_EQ(outlined, 0) << "no outline in the dark";
        } else {
            // Asks for more than a few stray pixels, so rounding at the edge cannot pass for a
            // ring.
            EXPECT_GT(outlined, 8) << "the ring colour edges the star";
        }
    }
}

} // namespace jg
