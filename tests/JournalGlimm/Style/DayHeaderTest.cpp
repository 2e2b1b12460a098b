/*
 * Checks the date header from its texts through its layout to its painted pixels. One fixed
 * instant runs through the tests, chosen so that the time zone decides the day. The same texts
 * feed the drawn lines and the accessible name, and the layout rectangles tell the colour test
 * where to look. Indonesian texts come from a child process, since the language is set at launch.
 */
#include "JournalGlimm/Style/DayHeader.h"

#include "JournalGlimm/Style/Palette.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>
#include <QAccessible>

namespace jg {

namespace {

// Sunday 5 May 2024, late evening in Jakarta and already the 5th there.
const QDateTime fifth(QDate(2024, 5, 4), QTime(17, 30), QTimeZone::utc());
// Jakarta is seven hours ahead of UTC, so 17:30 on the 4th is 00:30 on the 5th there.
const QTimeZone jakarta("Asia/Jakarta");

// This must match the suite and test name of the child below, which the parent starts by it.
const QString dayHeaderChildTest = QStringLiteral("DayHeaderIndonesianChild.ReportsTheTexts");

class DayHeaderTest : public test::EnglishInterfaceTest {};

} // namespace

// Runs only as the child of the Indonesian case below.
TEST(DayHeaderIndonesianChild, ReportsTheTexts)
{
    if (test::childMode().isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the Indonesian case";
    }
    ASSERT_TRUE(L10n::setLaunchLanguage(AppLanguage::id));
    const DayHeader::Texts texts = DayHeader::texts(fifth, jakarta);
    test::report("day", texts.day);
    test::report("monthYear", texts.monthYear);
    test::report("weekday", texts.weekday);
    test::report("spoken", texts.spoken);
}

TEST_F(DayHeaderTest, TheFifthShowsASingleDigitBesideTheMonthAndWeekdayInCapitals)
{
    DayHeader header(fifth, jakarta);
    // The drawn lines are in capitals, while the last text, the spoken one, keeps normal case so
    // that it reads as words.
    EXPECT_EQ(header.shown(), (DayHeader::Texts{"5", "MAY 2024", "SUNDAY", "5, May 2024, Sunday"}));
    // One element for screen readers, saying the date once.
    EXPECT_EQ(header.accessibleName(), "5, May 2024, Sunday");
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&header);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name), "5, May 2024, Sunday");

    // The same instant is still the 4th in UTC.
    EXPECT_EQ(DayHeader::texts(fifth, QTimeZone::utc()).day, "4");

    const DayHeader::Layout layout = DayHeader::layout(header.shown());
    EXPECT_EQ(layout.monthYear.left(), layout.day.right() + 12);
    EXPECT_EQ(layout.weekday.top(), layout.monthYear.bottom() + 3);
    EXPECT_EQ(layout.day.center().y(), layout.size.height() / 2);
    EXPECT_EQ(header.sizeHint(), layout.size.toSize());
}

TEST_F(DayHeaderTest, TheDayNumberTakesTheSameRoomWhateverItsDigits)
{
    // In many fonts a 1 is narrower than an 8. Equal widths keep the month and weekday from
    // shifting sideways from one day to the next.
    const auto dayWidth = [](const char* day) {
        DayHeader::Texts texts{QString::fromLatin1(day), "MAY 2024", "SUNDAY", {}};
        return DayHeader::layout(texts).day.width();
    };
    EXPECT_EQ(dayWidth("11"), dayWidth("28"));
    EXPECT_EQ(dayWidth("1"), dayWidth("8"));
}

TEST_F(DayHeaderTest, TheLinesArePaintedInInkSoftAndTheAccentText)
{
    // The palette's style is shared by the whole process, so it is set here rather than taken from
    // whichever test ran before.
    Palette::setStyle(AppStyle::paper);
    DayHeader header(fifth, jakarta);
    const DayHeader::Layout layout = DayHeader::layout(header.shown());
    for (const bool dark : {false, true}) {
        const QImage image = test::painted(header, dark);
        // The most opaque pixel of each line is the line's own colour.
        const auto strongest = [&](const QRectF& area) {
            QColor best;
            int bestAlpha = -1;
            // Rounding the area outwards may pass the image's edge, so it is cut to the pixels
            // that exist. The bottom and right of a QRect are inclusive, hence <= in the loops.
            const QRect pixels = area.toAlignedRect().intersected(image.rect());
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    const QColor pixel = QColor::fromRgba(qUnpremultiply(image.pixel(x, y)));
                    if (pixel.alpha() > bestAlpha) {
                        bestAlpha = pixel.alpha();
                        best = pixel;
                    }
                }
            }
            return best;
        };
        EXPECT_TRUE(
            test::opaqueNear(strongest(layout.monthYear).rgba(), Palette::inkSoft().resolve(dark), 2));
        EXPECT_TRUE(
            test::opaqueNear(strongest(layout.weekday).rgba(), Palette::accentText().resolve(dark), 2));
        EXPECT_TRUE(test::opaqueNear(strongest(layout.day).rgba(), Palette::ink().resolve(dark), 2));
    }
}

TEST_F(DayHeaderTest, AnIndonesianInterfaceNamesTheMonthAndWeekdayInIndonesian)
{
    const test::ChildRun run = test::runChildTest(dayHeaderChildTest, QStringLiteral("indonesian"));
    // Without a clean exit the reports may be missing, so the child's output is shown instead of
    // four empty values.
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.reported.value("day"), "5");
    EXPECT_EQ(run.reported.value("monthYear"), "MEI 2024");
    EXPECT_EQ(run.reported.value("weekday"), "MINGGU");
    EXPECT_EQ(run.reported.value("spoken"), "5, Mei 2024, Minggu");
}

} // namespace jg
