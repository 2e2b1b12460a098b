#include "JournalCore/Entries/LanguageCode.h"

#include <gtest/gtest.h>

using namespace jg;

namespace {

struct NormalizeCase {
    std::optional<QString> input;
    std::optional<QString> expected;
};

void PrintTo(const NormalizeCase& value, std::ostream* out)
{
    if (value.input) {
        *out << '"' << value.input->toStdString() << '"';
    } else {
        *out << "nothing";
    }
}

class LanguageCodeNormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(LanguageCodeNormalizeTest, GivesTheSystemsOneForm)
{
    EXPECT_EQ(LanguageCode::normalized(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LanguageCodeNormalizeTest,
    ::testing::Values(
        // Absent and blank.
        NormalizeCase{std::nullopt, std::nullopt}, NormalizeCase{QString(), std::nullopt},
        NormalizeCase{"   \n\t", std::nullopt},
        // Region-qualified identifiers keep their first piece.
        NormalizeCase{"  EN-us \n", "en"}, NormalizeCase{"pt_BR", "pt"}, NormalizeCase{"zh-Hant-TW", "zh"},
        NormalizeCase{"_id", "id"}, NormalizeCase{"ENG-GB", "en"},
        // The service's three-letter codes, bibliographic forms included.
        NormalizeCase{"eng", "en"}, NormalizeCase{"ind", "id"}, NormalizeCase{"fil", "tl"},
        NormalizeCase{"tgl", "tl"}, NormalizeCase{"ger", "de"}, NormalizeCase{"yue", "zh"},
        NormalizeCase{"CMN", "zh"},
        // Three-letter codes the platform knows but the table does not.
        NormalizeCase{"heb", "he"}, NormalizeCase{"fas", "fa"}, NormalizeCase{"ukr", "uk"},
        // Nobody knows these: passed through cleaned.
        NormalizeCase{"xqz", "xqz"}, NormalizeCase{"und", "und"}, NormalizeCase{"Klingon", "klingon"},
        NormalizeCase{"abcd-x", "abcd"}, NormalizeCase{"x", "x"},
        // Separators alone leave no piece, so the trimmed text stays.
        NormalizeCase{"-", "-"}, NormalizeCase{" _-_ ", "_-_"}));

TEST(LanguageCodeTest, DisplayNameIsTheLocalesNameForTheNormalisedCode)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale indonesian(QLocale::Indonesian, QLocale::Indonesia);
    EXPECT_EQ(LanguageCode::displayName(QString("eng"), english), QString("English"));
    EXPECT_EQ(LanguageCode::displayName(QString("id-ID"), english), QString("Indonesian"));
    EXPECT_EQ(LanguageCode::displayName(QString("en"), indonesian), QString("Inggris"));
    EXPECT_EQ(LanguageCode::displayName(QString("en"), QLocale::c()), QString("English"));
}

TEST(LanguageCodeTest, DisplayNameFallsBackToTheCodeOrNothing)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(LanguageCode::displayName(std::nullopt, english), std::nullopt);
    EXPECT_EQ(LanguageCode::displayName(QString("  "), english), std::nullopt);
    EXPECT_EQ(LanguageCode::displayName(QString("QQ"), english), QString("qq"));
    EXPECT_EQ(LanguageCode::displayName(QString("xqz"), english), QString("xqz"));
    // Locale syntax inside a code is not interpreted: "en@x" is not English.
    EXPECT_EQ(LanguageCode::displayName(QString("en@x"), english), QString("en@x"));
}

struct GuessCase {
    const char* text;
    std::optional<QString> expected;
};

void PrintTo(const GuessCase& value, std::ostream* out)
{
    *out << '"' << value.text << '"';
}

class LanguageGuessTest : public ::testing::TestWithParam<GuessCase> {};

TEST_P(LanguageGuessTest, NeedsEnoughClearEvidence)
{
    EXPECT_EQ(LanguageGuess::guess(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LanguageGuessTest,
    ::testing::Values(GuessCase{"", std::nullopt},
                      // Five words are too few even when all are English.
                      GuessCase{"I went to the market", std::nullopt},
                      GuessCase{"I went to the market and it was really busy", "en"},
                      GuessCase{"Aku pergi ke pasar dan ramai sekali tadi pagi", "id"},
                      // Three Indonesian and two English hits: not twice as many.
                      GuessCase{"saya dan dia the and market", std::nullopt},
                      // Four against two is exactly twice: enough.
                      GuessCase{"saya dan dia kita the and", "id"},
                      // Equal counts never decide.
                      GuessCase{"the and was saya dan dia", std::nullopt},
                      // One-sided texts need three hits.
                      GuessCase{"the and Jakarta Bandung Surabaya Medan Bogor", std::nullopt},
                      GuessCase{"the and was Jakarta Bandung Surabaya Medan", "en"},
                      // Contractions are English words; digits and punctuation split words.
                      GuessCase{"Don't... I'M 2day tired,didn't sleep", "en"},
                      GuessCase{"x1the2and3was4y5z", "en"},
                      // Only the ASCII apostrophe joins: "i\u2019m" is the words "i" and "m".
                      GuessCase{"i\u2019m i\u2019m i\u2019m", "en"},
                      // Letters of any script form words (and count towards the six).
                      GuessCase{"\u65e5\u672c x the and was \u00fcber", "en"},
                      GuessCase{"\U0001D400 \U0001D401 x the and was", "en"}));

} // namespace
