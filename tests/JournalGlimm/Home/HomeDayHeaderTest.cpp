/*
 * Checks where the star beside the day number sits and when it shows. The frames are computed by
 * static functions from a date and time zone, and a real header must place its star by the same
 * result.
 */
#include "JournalGlimm/Home/HomeDayHeader.h"

#include "JournalGlimm/Home/DayStar.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>

namespace jg {

// The star is 7 wide and ends 7 beyond the number, so its left edge touches the number's right
// edge: a number ending at 40 gives a star from 40 to 47.
TEST(HomeDayHeaderTest, TheStarKeepsSevenPixelsBeyondOneDigitAndTwo)
{
    const QTimeZone utc = QTimeZone::utc();
    for (const int day : {5, 25}) {
        const QDateTime date(QDate(2025, 3, day), QTime(12, 0), utc);
        const QRectF number = HomeDayHeader::dayNumberFrame(date, utc);
        const QRectF star = HomeDayHeader::starFrame(date, utc);
        EXPECT_DOUBLE_EQ(star.right(), number.right() + 7) << day;
        EXPECT_DOUBLE_EQ(star.top(), number.top() + 8) << day;
        EXPECT_EQ(star.size(), QSizeF(7, 7)) << day;
    }
    // Two digits are wider than one: the star moves with the number.
    EXPECT_GT(HomeDayHeader::starFrame(QDateTime(QDate(2025, 3, 25), QTime(12, 0), utc), utc).left(),
              HomeDayHeader::starFrame(QDateTime(QDate(2025, 3, 5), QTime(12, 0), utc), utc).left());
}

TEST(HomeDayHeaderTest, TheStarSpringsInWithTheDaysFirstEntryAndHidesFromScreenReaders)
{
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime date(QDate(2025, 3, 5), QTime(12, 0), utc);
    HomeDayHeader header({date, false, true}, utc);
    DayStar& star = *header.star();
    EXPECT_FALSE(star.isShown());
    EXPECT_EQ(star.starFrame(), HomeDayHeader::starFrame(date, utc));
    EXPECT_TRUE(star.testAttribute(Qt::WA_TransparentForMouseEvents));

    // The star needs both flags: it was hidden with only the second set, and hides again when only
    // the first is.
    header.setInputs({date, true, true});
    EXPECT_TRUE(star.isShown());
    header.setInputs({date, true, false});
    EXPECT_FALSE(star.isShown());
    // Made with its entry, it shows at once.
    HomeDayHeader shown({date, true, true}, utc);
    EXPECT_DOUBLE_EQ(shown.star()->presence(), 1);
}

} // namespace jg
