/*
 * Preferences are turned into fixed strings and back through one table per enumeration. An
 * enumerator's numeric value is its index in the table, so both directions share the same two
 * templates and cannot disagree. Only the transcription hint bypasses the tables and uses a
 * switch.
 */
#include "JournalGlimm/PreferenceEnums.h"

#include <iterator>

namespace jg {

namespace {

// The raw values of one enumeration, listed in the order of its cases.
template <class Enum, size_t count> QString rawOf(Enum value, const char* const (&raws)[count])
{
    // A value beyond the table, such as one cast from a bad number, gives a null string instead of
    // reading past the array.
    const auto index = static_cast<size_t>(value);
    return index < count ? QString::fromLatin1(raws[index]) : QString();
}

// The match is exact and case-sensitive: "dark" is found at index 2 of appearanceRaws and becomes
// the enumerator of value 2, while "Dark" gives nullopt, leaving the fallback to the caller.
template <class Enum, size_t count>
std::optional<Enum> caseOf(const QString& raw, const char* const (&raws)[count])
{
    for (size_t index = 0; index < count; ++index) {
        if (raw == QLatin1String(raws[index])) {
            return static_cast<Enum>(index);
        }
    }
    return std::nullopt;
}

const char* const languageRaws[] = {"auto", "indonesian", "english"};
const char* const appearanceRaws[] = {"system", "light", "dark"};
const char* const styleRaws[] = {"paper", "ink", "midnight"};
const char* const decorationRaws[] = {"playful", "calm", "minimal"};
// These are short codes where languageRaws has whole words, so the two sets are not
// interchangeable: "id" read as a LanguagePreference gives nullopt.
const char* const appLanguageRaws[] = {"system", "id", "en"};
const char* const characterRaws[] = {"luna", "pip"};

// A case added without its string stops the build here. Only the counts are compared, so the order
// of each table still has to be kept by hand.
static_assert(std::size(languageRaws) == std::size(LanguagePreferences::allCases));
static_assert(std::size(appearanceRaws) == std::size(AppearancePreferences::allCases));
static_assert(std::size(styleRaws) == std::size(AppStyles::allCases));
static_assert(std::size(decorationRaws) == std::size(DecorationLevels::allCases));
static_assert(std::size(appLanguageRaws) == std::size(AppLanguages::allCases));
static_assert(std::size(characterRaws) == std::size(GlimmCharacters::allCases));

} // namespace

QString LanguagePreferences::rawValue(LanguagePreference value)
{
    return rawOf(value, languageRaws);
}

std::optional<LanguagePreference> LanguagePreferences::fromRawValue(const QString& raw)
{
    return caseOf<LanguagePreference>(raw, languageRaws);
}

// The hint is a language code, not the raw value: `indonesian` has the raw value "indonesian" but
// the hint "id". The automatic choice gives no hint at all.
std::optional<QString> LanguagePreferences::transcriptionHint(LanguagePreference value)
{
    switch (value) {
    case LanguagePreference::indonesian:
        return QStringLiteral("id");
    case LanguagePreference::english:
        return QStringLiteral("en");
    case LanguagePreference::automatic:
        break;
    }
    return std::nullopt;
}

QString AppearancePreferences::rawValue(AppearancePreference value)
{
    return rawOf(value, appearanceRaws);
}

std::optional<AppearancePreference> AppearancePreferences::fromRawValue(const QString& raw)
{
    return caseOf<AppearancePreference>(raw, appearanceRaws);
}

QString AppStyles::rawValue(AppStyle value)
{
    return rawOf(value, styleRaws);
}

std::optional<AppStyle> AppStyles::fromRawValue(const QString& raw)
{
    return caseOf<AppStyle>(raw, styleRaws);
}

QString DecorationLevels::rawValue(DecorationLevel value)
{
    return rawOf(value, decorationRaws);
}

std::optional<DecorationLevel> DecorationLevels::fromRawValue(const QString& raw)
{
    return caseOf<DecorationLevel>(raw, decorationRaws);
}

QString AppLanguages::rawValue(AppLanguage value)
{
    return rawOf(value, appLanguageRaws);
}

std::optional<AppLanguage> AppLanguages::fromRawValue(const QString& raw)
{
    return caseOf<AppLanguage>(raw, appLanguageRaws);
}

QString GlimmCharacters::rawValue(GlimmCharacter value)
{
    return rawOf(value, characterRaws);
}

std::optional<GlimmCharacter> GlimmCharacters::fromRawValue(const QString& raw)
{
    return caseOf<GlimmCharacter>(raw, characterRaws);
}

} // namespace jg
