#pragma once

#include <optional>
#include <QString>

namespace jg {

// The application commands the command palette offers beside entries, days,
// tags and moods. The raw value (the case name) is an action's stable
// identifier: its row id is "action:" followed by it.
enum class PaletteAction {
    newRecording,
    writeEntry,
    home,
    calendar,
    trends,
    settings,
    syncNow,
    exportJournal,
    findEntries,
    replaceInJournal,
    biggerText,
    smallerText,
    appearanceLight,
    appearanceDark,
    appearanceSystem,
    lockJournal,
};

namespace PaletteActions {
QString rawValue(PaletteAction value);
// Exact and case-sensitive: any other text names no action.
std::optional<PaletteAction> fromRawValue(const QString& raw);
inline constexpr PaletteAction allCases[] = {
    PaletteAction::newRecording,     PaletteAction::writeEntry,     PaletteAction::home,
    PaletteAction::calendar,         PaletteAction::trends,         PaletteAction::settings,
    PaletteAction::syncNow,          PaletteAction::exportJournal,  PaletteAction::findEntries,
    PaletteAction::replaceInJournal, PaletteAction::biggerText,     PaletteAction::smallerText,
    PaletteAction::appearanceLight,  PaletteAction::appearanceDark, PaletteAction::appearanceSystem,
    PaletteAction::lockJournal,
};
} // namespace PaletteActions

// An action hashes as its raw value, so a command carrying it hashes the
// same whichever process or build computed it.
size_t qHash(PaletteAction action, size_t seed = 0);

} // namespace jg
