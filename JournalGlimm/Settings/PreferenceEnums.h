#pragma once

#include <optional>
#include <QString>

namespace jg {

// The closed choices that the settings persist. Each is stored as its raw
// value, which equals the case name, so the raw values are part of the stored
// format. `fromRawValue` is exact and case-sensitive ("Dark" and " dark" name
// no case); `allCases` is the order pickers show.

// The spoken language of entries.
enum class LanguagePreference { automatic, indonesian, english };

namespace LanguagePreferences {
QString rawValue(LanguagePreference value);
std::optional<LanguagePreference> fromRawValue(const QString& raw);
inline constexpr LanguagePreference allCases[] = {
    LanguagePreference::automatic, LanguagePreference::indonesian, LanguagePreference::english};
// The language hint the transcription pipeline gets: none for automatic,
// "id" for Indonesian, "en" for English.
std::optional<QString> transcriptionHint(LanguagePreference value);
} // namespace LanguagePreferences

// The appearance of the windows; `system` forces none.
enum class AppearancePreference { system, light, dark };

namespace AppearancePreferences {
QString rawValue(AppearancePreference value);
std::optional<AppearancePreference> fromRawValue(const QString& raw);
inline constexpr AppearancePreference allCases[] = {AppearancePreference::system, AppearancePreference::light,
                                                    AppearancePreference::dark};
} // namespace AppearancePreferences

// The visual style; it selects the palette's colour table.
enum class AppStyle { paper, ink, midnight };

namespace AppStyles {
QString rawValue(AppStyle value);
std::optional<AppStyle> fromRawValue(const QString& raw);
inline constexpr AppStyle allCases[] = {AppStyle::paper, AppStyle::ink, AppStyle::midnight};
} // namespace AppStyles

// How much ornament the views draw around the mascot, the record button, the
// lock screen and the toasts.
enum class DecorationLevel { playful, calm, minimal };

namespace DecorationLevels {
QString rawValue(DecorationLevel value);
std::optional<DecorationLevel> fromRawValue(const QString& raw);
inline constexpr DecorationLevel allCases[] = {DecorationLevel::playful, DecorationLevel::calm,
                                               DecorationLevel::minimal};
} // namespace DecorationLevels

// The user-interface language, taken into use at the next launch.
enum class AppLanguage { system, id, en };

namespace AppLanguages {
QString rawValue(AppLanguage value);
std::optional<AppLanguage> fromRawValue(const QString& raw);
inline constexpr AppLanguage allCases[] = {AppLanguage::system, AppLanguage::id, AppLanguage::en};
} // namespace AppLanguages

// The mascot companion the user picked.
enum class GlimmCharacter { luna, pip };

namespace GlimmCharacters {
QString rawValue(GlimmCharacter value);
std::optional<GlimmCharacter> fromRawValue(const QString& raw);
inline constexpr GlimmCharacter allCases[] = {GlimmCharacter::luna, GlimmCharacter::pip};
} // namespace GlimmCharacters

} // namespace jg
