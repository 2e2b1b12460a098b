/*
 * Fixes the texts under which the preference enumerations are stored, since a changed spelling
 * would no longer match values already saved. A shared helper walks an enumeration's allCases
 * through rawValue and fromRawValue, and the tests compare the collected texts with literal lists.
 * Further tests cover texts that must name no case and the language codes derived for
 * transcription.
 */
#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace jg {

namespace {

// The raw values of every case of one enumeration, in case order, and
// whether each reads back as its own case.
template <class Enum, size_t count, class Raw, class FromRaw>
QStringList rawValuesRoundTrip(const Enum (&cases)[count], Raw raw, FromRaw fromRaw)
{
    // Taking the array by reference lets its length be deduced, so a newly added case joins the
    // walk by itself and then fails the caller's literal list until its text is added there.
    QStringList values;
    for (const Enum value : cases) {
        EXPECT_EQ(fromRaw(raw(value)), value);
        values.append(raw(value));
    }
    return values;
}

} // namespace

TEST(PreferenceEnumsTest, RawValuesAreTheStoredTextsInPickerOrder)
{
    // The lists compare in order, so swapping two entries of allCases fails even though both still
    // read back correctly.
    EXPECT_EQ(rawValuesRoundTrip(LanguagePreferences::allCases, LanguagePreferences::rawValue,
                                 LanguagePreferences::fromRawValue),
              (QStringList{"auto", "indonesian", "english"}));
    EXPECT_EQ(rawValuesRoundTrip(AppearancePreferences::allCases, AppearancePreferences::rawValue,
                                 AppearancePreferences::fromRawValue),
              (QStringList{"system", "light", "dark"}));
    EXPECT_EQ(rawValuesRoundTrip(AppStyles::allCases, AppStyles::rawValue, AppStyles::fromRawValue),
              (QStringList{"paper", "ink", "midnight"}));
    EXPECT_EQ(rawValuesRoundTrip(DecorationLevels::allCases, DecorationLevels::rawValue,
                                 DecorationLevels::fromRawValue),
              (QStringList{"playful", "calm", "minimal"}));
    EXPECT_EQ(rawValuesRoundTrip(AppLanguages::allCases, AppLanguages::rawValue, AppLanguages::fromRawValue),
              (QStringList{"system", "id", "en"}));
    EXPECT_EQ(rawValuesRoundTrip(GlimmCharacters::allCases, GlimmCharacters::rawValue,
                                 GlimmCharacters::fromRawValue),
              (QStringList{"luna", "pip"}));
}

TEST(PreferenceEnumsTest, OnlyExactRawValuesNameACase)
{
    // Case and surrounding spaces count. The text "automatic" is the enumerator's name, whereas
    // the stored text is "auto".
    for (const char* text : {"Paper", " paper", "paper ", "", "automatic"}) {
        EXPECT_EQ(AppStyles::fromRawValue(QString::fromLatin1(text)), std::nullopt) << text;
        EXPECT_EQ(LanguagePreferences::fromRawValue(QString::fromLatin1(text)), std::nullopt) << text;
    }
    EXPECT_EQ(AppLanguages::fromRawValue(QStringLiteral("EN")), std::nullopt);
    EXPECT_EQ(AppearancePreferences::fromRawValue(QStringLiteral("Dark")), std::nullopt);
}

TEST(PreferenceEnumsTest, SpokenLanguageGivesTheTranscriptionHint)
{
    // The hint is a language code and not the stored text: indonesian is stored as "indonesian"
    // but hints "id". Automatic gives no hint.
    EXPECT_EQ(LanguagePreferences::transcriptionHint(LanguagePreference::automatic), std::nullopt);
    EXPECT_EQ(LanguagePreferences::transcriptionHint(LanguagePreference::indonesian), QStringLiteral("id"));
    EXPECT_EQ(LanguagePreferences::transcriptionHint(LanguagePreference::english), QStringLiteral("en"));
}

} // namespace jg
