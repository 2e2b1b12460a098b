/*
 * Maps each settings choice to the text it is stored as, and back. Every enum has one table, used
 * in both directions by its rawValue and fromRawValue, so the two cannot drift apart. The tables
 * are checked against the header's allCases at compile time, by length only. Changing a text in a
 * table changes the stored format: values saved under the old text would no longer match a row.
 */
#include "JournalGlimm/Settings/PreferenceEnums.h"

#include "JournalCore/Support/RawValues.h"

#include <iterator>

namespace jg {

namespace {

// The automatic case is stored as "auto", not under its case name; the other rows here use the
// case name.
constexpr RawValueRow<LanguagePreference> languageRaws[] = {
    {LanguagePreference::automatic, "auto"},
    {LanguagePreference::indonesian, "indonesian"},
    {LanguagePreference::english, "english"},
};
constexpr RawValueRow<AppearancePreference> appearanceRaws[] = {
    {AppearancePreference::system, "system"},
    {AppearancePreference::light, "light"},
    {AppearancePreference::dark, "dark"},
};
constexpr RawValueRow<AppStyle> styleRaws[] = {
    {AppStyle::paper, "paper"},
    {AppStyle::ink, "ink"},
    {AppStyle::midnight, "midnight"},
};
constexpr RawValueRow<DecorationLevel> decorationRaws[] = {
    {DecorationLevel::playful, "playful"},
    {DecorationLevel::calm, "calm"},
    {DecorationLevel::minimal, "minimal"},
};
// "id" and "en" are this enum's stored texts; the spoken language above stores "indonesian" and
// "english" instead, so the two settings cannot share a table.
constexpr RawValueRow<AppLanguage> appLanguageRaws[] = {
    {AppLanguage::system, "system"},
    {AppLanguage::id, "id"},
    {AppLanguage::en, "en"},
};
constexpr RawValueRow<GlimmCharacter> characterRaws[] = {
    {GlimmCharacter::luna, "luna"},
    {GlimmCharacter::pip, "pip"},
};

// Adding a case to allCases without a table row, or the reverse, stops the build here. Equal
// lengths do not prove that the same cases are listed: a repeated row in place of a missing one
// still passes.
static_assert(std::size(languageRaws) == std::size(LanguagePreferences::allCases));
static_assert(std::size(appearanceRaws) == std::size(AppearancePreferences::allCases));
static_assert(std::size(styleRaws) == std::size(AppStyles::allCases));
static_assert(std::size(decorationRaws) == std::size(DecorationLevels::allCases));
static_assert(std::size(appLanguageRaws) == std::size(AppLanguages::allCases));
static_assert(std::size(characterRaws) == std::size(GlimmCharacters::allCases));

} // namespace

QString LanguagePreferences::rawValue(LanguagePreference value)
{
    return rawValueIn(languageRaws, value);
}

std::optional<LanguagePreference> LanguagePreferences::fromRawValue(const QString& raw)
{
    return fromRawValueIn(languageRaws, raw);
}

// The hint differs from the stored text: indonesian is saved as "indonesian" but hinted as "id".
// Pass the enum through here rather than using its raw value as a hint.
std::optional<QString> LanguagePreferences::transcriptionHint(LanguagePreference value)
{
    // There is no default, so a compiler that warns about unhandled enum cases can point here when
    // a language is added.
    switch (value) {
    case LanguagePreference::indonesian:
        return QStringLiteral("id");
    case LanguagePreference::english:
        return QStringLiteral("en");
    case LanguagePreference::automatic:
        break;
    }
    // Reached for automatic, where an absent hint, not an empty text, says that no language was
    // chosen.
    return std::nullopt;
}

QString AppearancePreferences::rawValue(AppearancePreference value)
{
    return rawValueIn(appearanceRaws, value);
}

std::optional<AppearancePreference> AppearancePreferences::fromRawValue(const QString& raw)
{
    return fromRawValueIn(appearanceRaws, raw);
}

QString AppStyles::rawValue(AppStyle value)
{
    return rawValueIn(styleRaws, value);
}

std::optional<AppStyle> AppStyles::fromRawValue(const QString& raw)
{
    return fromRawValueIn(styleRaws, raw);
}

QString DecorationLevels::rawValue(DecorationLevel value)
{
    return rawValueIn(decorationRaws, value);
}

std::optional<DecorationLevel> DecorationLevels::fromRawValue(const QString& raw)
{
    return fromRawValueIn(decorationRaws, raw);
}

QString AppLanguages::rawValue(AppLanguage value)
{
    return rawValueIn(appLanguageRaws, value);
}

std::optional<AppLanguage> AppLanguages::fromRawValue(const QString& raw)
{
    return fromRawValueIn(appLanguageRaws, raw);
}

QString GlimmCharacters::rawValue(GlimmCharacter value)
{
    return rawValueIn(characterRaws, value);
}

std::optional<GlimmCharacter> GlimmCharacters::fromRawValue(const QString& raw)
{
    return fromRawValueIn(characterRaws, raw);
}

} // namespace jg
