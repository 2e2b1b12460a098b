#include "JournalGlimm/CommandPalette/CommandPaletteTexts.h"

#include "JournalCore/Entries/ICUText.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unicode/datefmt.h>
#include <unicode/timezone.h>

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

// ICU's own rendering of a skeleton, made without the code under test.
QString icuFormat(const char* skeleton, const char* localeId, const QDateTime& date)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(
        icu::UnicodeString::fromUTF8(skeleton), icu::Locale(localeId), status));
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    if (!format) {
        return {};
    }
    format->adoptTimeZone(icu::TimeZone::createTimeZone("Asia/Jakarta"));
    icu::UnicodeString text;
    format->format(double(date.toMSecsSinceEpoch()), text);
    return ICUText::fromUnicode(text);
}

class CommandPaletteTextsTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(CommandPaletteTextsTest, CountsReadAsOneEntryOrSomeEntries)
{
    EXPECT_EQ(CommandPalette::countText(1), "1 entry");
    EXPECT_EQ(CommandPalette::countText(2), "2 entries");
    EXPECT_EQ(CommandPalette::countText(0), "0 entries");
}

TEST_F(CommandPaletteTextsTest, DayTextsAreTheLocalesArrangementWithTheYearOnlyInAnotherYear)
{
    const QDateTime third = inJakarta(2024, 6, 3, 3); // still the 2nd in UTC
    const QDateTime laterIn2024 = inJakarta(2024, 6, 20);
    const QDateTime in2025 = inJakarta(2025, 1, 1, 0);
    struct Case {
        const char* localeId;
        bool longForm;
        QDateTime now;
        const char* skeleton;
    };
    const Case cases[] = {
        {"en_GB", true, laterIn2024, "EEEEdMMMM"}, {"en_GB", false, laterIn2024, "EEEdMMM"},
        {"id_ID", true, laterIn2024, "EEEEdMMMM"}, {"id_ID", false, laterIn2024, "EEEdMMM"},
        {"en_GB", true, in2025, "EEEEdMMMMyyyy"},  {"en_GB", false, in2025, "EEEdMMMyyyy"},
        {"id_ID", true, in2025, "EEEEdMMMMyyyy"},  {"id_ID", false, in2025, "EEEdMMMyyyy"},
    };
    for (const Case& c : cases) {
        const QString text = CommandPalette::dayText(third, c.now, jakartaCalendar, c.localeId, c.longForm);
        EXPECT_EQ(text, icuFormat(c.skeleton, c.localeId, third)) << c.localeId << ' ' << c.skeleton;
        EXPECT_EQ(text.contains("2024"), c.now == in2025) << text.toStdString();
        EXPECT_TRUE(text.contains('3')) << text.toStdString();
    }
    EXPECT_TRUE(
        CommandPalette::dayText(third, laterIn2024, jakartaCalendar, "id_ID", true).contains("Senin"));
    EXPECT_TRUE(
        CommandPalette::dayText(third, laterIn2024, jakartaCalendar, "en_GB", true).contains("Monday"));

    // The first of January of the year of `now` is in that year, read in the
    // calendar's zone: in UTC it is still the last evening of the year before.
    const QDateTime newYear = inJakarta(2024, 1, 1, 3);
    ASSERT_EQ(newYear.toUTC().date().year(), 2023);
    const QString first = CommandPalette::dayText(newYear, laterIn2024, jakartaCalendar, "en_GB", false);
    EXPECT_EQ(first, icuFormat("EEEdMMM", "en_GB", newYear));
    EXPECT_FALSE(first.contains("202")) << first.toStdString();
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
