/*
 * These tests build citation chips against one fixed moment and check their text, their day label,
 * their geometry and their reaction to the pointer. The title handed to the constructor goes two
 * ways: shortened into the visible text, and whole into the accessible name. The day label and the
 * layout come from static functions, so their rules can be checked apart from a shown widget. The
 * geometry test feeds the chip's own text and label back into the layout function and compares the
 * result with the size hint.
 */
#include "JournalGlimm/Ask/AskCitationChip.h"

#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/Style/Typography.h"
#include "support/EnglishInterface.h"

#include <cmath>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QTest>

namespace jg {

namespace {

using AskCitationChipTest = test::EnglishInterfaceTest;

// The "current" moment for the chips and day labels here. Because it lies in 2026, a date in 2026
// loses its year and one in 2025 keeps it.
const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), QTimeZone::utc());

} // namespace

TEST_F(AskCitationChipTest, TitlesAreCutFrom45CharactersAndTheAccessibleNameKeepsThemWhole)
{
    const QString fortyFour = QStringLiteral("Long walk by the river with Ana and the dogs");
    ASSERT_EQ(fortyFour.size(), 44);
    // One character past the limit: 44 is the longest title shown whole.
    const QString fortyFive = fortyFour + u'!';
    // Emoji are one character each, however many code units they take.
    const QString emoji = QString(43, u'a') + QStringLiteral("👩‍👩‍👧");

    // The emoji title counts 43 letters plus one emoji, so 44 characters. In UTF-16 it is 51
    // units, as the emoji takes three surrogate pairs and two joiners; a limit applied to
    // QString::size() would wrongly cut it.
    const struct {
        const char* name;
        QString title;
        bool whole;
    } cases[] = {
        {"44 characters", fortyFour, true},
        {"44 characters with a family emoji", emoji, true},
        {"45 characters", fortyFive, false},
        {"60 characters", fortyFour + QStringLiteral(" and a long lunch"), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const AskCitationChip chip(2, testCase.title, now, now, {});
        if (testCase.whole) {
            EXPECT_EQ(chip.text(), testCase.title);
        } else {
            // The ellipsis counts towards the 44, which leaves at most 43 characters of the title.
            EXPECT_LE(TextUnits::characterCount(chip.text()), 44);
            EXPECT_TRUE(chip.text().endsWith(u'…'));
            // chopped(1) takes off the ellipsis, a single code unit; what remains must be an
            // unaltered beginning of the title.
            EXPECT_TRUE(testCase.title.startsWith(chip.text().chopped(1)));
        }
        EXPECT_EQ(chip.accessibleName(), QStringLiteral("Open Entry: ") + testCase.title);
        EXPECT_TRUE(chip.toolTip().startsWith(QStringLiteral("Open Entry: ")));
    }
}

TEST_F(AskCitationChipTest, TheYearIsShownOnlyOutsideTheCurrentYear)
{
    const QTimeZone utc(QTimeZone::utc());
    const QString thisYear = AskCitationChip::dayText(QDateTime(QDate(2026, 3, 3), QTime(12, 0), utc), now,
                                                      QStringLiteral("en_US"), utc);
    EXPECT_EQ(thisYear, QStringLiteral("Tue, Mar 3"));
    const QString lastYear = AskCitationChip::dayText(QDateTime(QDate(2025, 3, 3), QTime(12, 0), utc), now,
                                                      QStringLiteral("en_US"), utc);
    EXPECT_EQ(lastYear, QStringLiteral("Mon, Mar 3, 2025"));

    // The year is read in the given zone: New Year's Eve in New York is
    // already the next year in UTC.
    const QTimeZone newYork("America/New_York");
    // 22:00 in New York on 31 December 2025 is 03:00 UTC on 1 January 2026.
    const QDateTime eve(QDate(2025, 12, 31), QTime(22, 0), newYork);
    EXPECT_TRUE(AskCitationChip::dayText(eve, now, QStringLiteral("en_US"), newYork).contains(u"2025"));
    // In UTC both the entry and `now` fall in 2026, so the year is left out.
    EXPECT_FALSE(AskCitationChip::dayText(eve, now, QStringLiteral("en_US"), utc).contains(u"2026"));
}

TEST_F(AskCitationChipTest, AChipIsAsWideAsItsPartsAndAClickRunsItsAction)
{
    int clicks = 0;
    // The action captures `clicks` by reference, so the counter is declared before the chip and
    // outlives it.
    AskCitationChip chip(7, QStringLiteral("Morning pages"), now, now, [&] { ++clicks; });
    const AskCitationChip::Layout parts = AskCitationChip::layout(chip.text(), chip.dayLabel());
    const QFontMetricsF metrics(Typography::chip());
    // Widths are rounded up to whole pixels, which keeps the sum exact when it becomes the integer
    // size hint below.
    const double title = std::ceil(metrics.horizontalAdvance(QStringLiteral("Morning pages")));
    const double day = std::ceil(metrics.horizontalAdvance(QStringLiteral("· ") + chip.dayLabel()));
    EXPECT_EQ(parts.disc, QRectF(4, 4, 16, 16));
    EXPECT_EQ(parts.title, QRectF(26, 0, title, 24));
    EXPECT_EQ(parts.day, QRectF(26 + title + 6, 0, day, 24));
    // From the left: 4 margin, 16 disc and 6 gap make 26, then the title, 6 gap, the day and 10 at
    // the right. A title of 80 and a day of 60 would give 26 + 80 + 6 + 60 + 10 = 182.
    EXPECT_EQ(parts.capsule, QRectF(0, 0, 26 + title + 6 + day + 10, 24));
    EXPECT_EQ(chip.sizeHint(), QSize(int(parts.capsule.width()), 24));

    // No layout sizes this top-level chip, so it takes its hint before its centre is used as the
    // click point.
    chip.resize(chip.sizeHint());
    chip.show();
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    EXPECT_EQ(clicks, 1);

    EXPECT_EQ(chip.fillOpacity(), 0.09);
    // Enter and leave are sent straight to the chip, so hovering does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&chip, &enter);
    EXPECT_TRUE(chip.isHovering());
    EXPECT_EQ(chip.fillOpacity(), 0.16);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chip, &leave);
    EXPECT_EQ(chip.fillOpacity(), 0.09);
}

} // namespace jg
