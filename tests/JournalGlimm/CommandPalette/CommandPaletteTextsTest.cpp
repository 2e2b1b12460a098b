#include "JournalGlimm/CommandPalette/CommandPaletteTexts.h"

#include "support/EnglishInterface.h"

#include <gtest/gtest.h>
#include <thread>

namespace jg {

namespace {

// Jakarta is seven hours ahead of UTC: an evening in UTC is already the
// next day there.
const QTimeZone jakarta("Asia/Jakarta");
const CalendarContext jakartaCalendar{jakarta, Qt::Monday};

QDateTime inJakarta(int year, int month, int day, int hour = 10)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), jakarta).toUTC();
}

class CommandPaletteTextsTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(CommandPaletteTextsTest, CountsReadAsOneEntryOrSomeEntries)
{
    EXPECT_EQ(CommandPalette::countText(1), "1 entry");
    EXPECT_EQ(CommandPalette::countText(2), "2 entries");
    EXPECT_EQ(CommandPalette::countText(0), "0 entries");
}

TEST_F(CommandPaletteTextsTest, DayTextsNameWeekdayDayAndMonthWithTheYearOnlyInAnotherYear)
{
    const QDateTime third = inJakarta(2024, 6, 3, 3); // still the 2nd in UTC
    const QDateTime laterIn2024 = inJakarta(2024, 6, 20);
    const QDateTime in2025 = inJakarta(2025, 1, 1, 0);
    struct Case {
        const char* localeId;
        bool longForm;
        QDateTime now;
        const char* expected;
    };
    const Case cases[] = {
        {"en_GB", true, laterIn2024, "Monday 3 June"}, {"en_GB", false, laterIn2024, "Mon 3 Jun"},
        {"en_US", true, laterIn2024, "Monday 3 June"}, {"id_ID", true, laterIn2024, "Senin, 3 Juni"},
        {"id_ID", false, laterIn2024, "Sen, 3 Jun"},   {"en_GB", true, in2025, "Monday 3 June 2024"},
        {"en_GB", false, in2025, "Mon 3 Jun 2024"},    {"id_ID", true, in2025, "Senin, 3 Juni 2024"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandPalette::dayText(third, c.now, jakartaCalendar, c.localeId, c.longForm), c.expected)
            << c.localeId << ' ' << c.expected;
    }

    // The first of January of the year of `now` is in that year, read in the
    // calendar's zone: in UTC it is still the last evening of the year before.
    const QDateTime newYear = inJakarta(2024, 1, 1, 3);
    ASSERT_EQ(newYear.toUTC().date().year(), 2023);
    EXPECT_EQ(CommandPalette::dayText(newYear, laterIn2024, jakartaCalendar, "en_GB", false), "Mon 1 Jan");
}

// Each thread keeps its own patterns; a worker labels days as the GUI
// thread does.
TEST_F(CommandPaletteTextsTest, AWorkerLabelsDaysAsTheGUIThreadDoes)
{
    const QDateTime third = inJakarta(2024, 6, 3);
    const QDateTime now = inJakarta(2025, 2, 1);
    QString onWorker;
    std::thread worker(
        [&] { onWorker = CommandPalette::dayText(third, now, jakartaCalendar, "id_ID", true); });
    worker.join();
    EXPECT_EQ(onWorker, CommandPalette::dayText(third, now, jakartaCalendar, "id_ID", true));
}

} // namespace jg
