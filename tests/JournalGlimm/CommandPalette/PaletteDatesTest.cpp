#include "JournalGlimm/CommandPalette/PaletteDates.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using PaletteDates::NameHit;
using PaletteDates::NameMatch;

} // namespace

TEST(PaletteDatesTest, WordsAreFoldedSplitAndStrippedOfTrailingFullStops)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"Sat, 1/6", {"sat", "1", "6"}},
        {"  \t\n ", {}},
        {"Jum'at, 5.", {"jumat", "5"}},
        {"jum\u2019at `5`", {"jumat", "5"}},
        {"june 2024.", {"june", "2024"}},
        {"Jan. 3rd..", {"jan", "3rd"}},
        {",,/ ., Senin", {"senin"}},
        {"ÁGUSTUS", {"agustus"}},
        // Width folds away, so a full-width year typed in a phrase is a year.
        {"\uFF12\uFF10\uFF12\uFF14", {"2024"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(PaletteDates::words(QString::fromUtf8(text)), expected) << text;
    }
}

TEST(PaletteDatesTest, YearsAreFourASCIIDigitsFrom1900To2200)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"2024", 2024},
        {"1900", 1900},
        {"2200", 2200},
        {"1899", std::nullopt},
        {"2201", std::nullopt},
        {"02024", std::nullopt},
        {"2024.", std::nullopt},
        {"+202", std::nullopt},
        {" 202", std::nullopt},
        {"", std::nullopt},
        {"\uFF12\uFF10\uFF12\uFF14", std::nullopt},
        {"\u0663\u0660\u0662\u0664", std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(PaletteDates::year(QString::fromUtf8(word)), expected) << word;
    }
    // The year of "june 2024." survives its full stop.
    EXPECT_EQ(PaletteDates::year(PaletteDates::words("june 2024.").last()), 2024);
}

TEST(PaletteDatesTest, DayNumbersAreOneOrTwoDigitsWithAnOptionalEnding)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"5th", 5},
        {"05", 5},
        {"1st", 1},
        {"01", 1},
        {"22nd", 22},
        {"31", 31},
        {"2st", 2},
        {"3rd", 3},
        {"1st2", std::nullopt},
        {"st", std::nullopt},
        {"th", std::nullopt},
        {"0", std::nullopt},
        {"32", std::nullopt},
        {"100", std::nullopt},
        {"first", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"\u0663", std::nullopt},
        {"\uFF15", std::nullopt},
        {"5\u0301", std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(PaletteDates::dayNumber(QString::fromUtf8(word)), expected) << word;
    }
}

TEST(PaletteDatesTest, NamesMatchFullNamesAndAbbreviationsBeforePrefixes)
{
    const std::pair<const char*, std::optional<NameHit>> months[] = {
        {"ma", std::nullopt},
        {"may", NameHit{5, NameMatch::full}},
        {"juni", NameHit{6, NameMatch::full}},
        {"ju", std::nullopt},
        {"jul", NameHit{7, NameMatch::abbreviation}},
        {"mar", NameHit{3, NameMatch::abbreviation}},
        {"apri", NameHit{4, NameMatch::prefix}},
        {"mei", NameHit{5, NameMatch::full}},
        {"agust", NameHit{8, NameMatch::prefix}},
        {"ap", std::nullopt},
        {"sept", NameHit{9, NameMatch::abbreviation}},
        {"pebruari", NameHit{2, NameMatch::full}},
        {"agt", NameHit{8, NameMatch::abbreviation}},
        {"nope", NameHit{11, NameMatch::prefix}},
        {"maret.", std::nullopt},
    };
    for (const auto& [word, expected] : months) {
        EXPECT_EQ(PaletteDates::name(QString::fromUtf8(word), PaletteDates::months()), expected) << word;
    }
    const std::pair<const char*, std::optional<NameHit>> weekdays[] = {
        {"sen", NameHit{2, NameMatch::abbreviation}},
        {"jumat", NameHit{6, NameMatch::full}},
        {"ahad", NameHit{1, NameMatch::full}},
        {"satu", NameHit{7, NameMatch::prefix}},
        {"may", std::nullopt},
    };
    for (const auto& [word, expected] : weekdays) {
        EXPECT_EQ(PaletteDates::name(QString::fromUtf8(word), PaletteDates::weekdays()), expected) << word;
    }
}

TEST(PaletteDatesTest, HostileWordsReadAsNothingWithoutFailing)
{
    const QString hostile[] = {
        QString(10'000, u'1'),
        QStringLiteral("1") + QChar(u'\0'),
        QString(QChar(0xD800)) + QChar(0xD800),
        QStringLiteral("5") + QChar(0xDC00),
        QString::fromUtf8("\u202E5th"),
        QString::fromUtf8("3\u0301\u0301rd"),
    };
    for (const QString& word : hostile) {
        EXPECT_EQ(PaletteDates::dayNumber(word), std::nullopt);
        EXPECT_EQ(PaletteDates::year(word), std::nullopt);
        EXPECT_EQ(PaletteDates::name(word, PaletteDates::months()), std::nullopt);
        EXPECT_NO_THROW((void)PaletteDates::words(word));
    }
    const QString phrase = QString::fromUtf8("\u202E12 oct\u202C ") + QChar(0xD800) + QString(10'000, u'/');
    EXPECT_EQ(PaletteDates::words(phrase).size(), 3);
}

} // namespace jg
