/*
 * Converts palette actions to and from their text identifiers by way of a single table, so both
 * directions read the same rows. Hashing goes through that text as well.
 */
#include "JournalGlimm/CommandPalette/PaletteAction.h"

#include "JournalCore/Support/RawValues.h"

#include <QHashFunctions>

namespace jg {

namespace {

// A new enumerator needs its own row here as well as an entry in the header's `allCases`; neither
// list is derived from the other.
constexpr RawValueRow<PaletteAction> raws[] = {
    {PaletteAction::newRecording, "newRecording"},
    {PaletteAction::writeEntry, "writeEntry"},
    {PaletteAction::home, "home"},
    {PaletteAction::calendar, "calendar"},
    {PaletteAction::trends, "trends"},
    {PaletteAction::settings, "settings"},
    {PaletteAction::syncNow, "syncNow"},
    {PaletteAction::exportJournal, "exportJournal"},
    {PaletteAction::findEntries, "findEntries"},
    {PaletteAction::replaceInJournal, "replaceInJournal"},
    {PaletteAction::biggerText, "biggerText"},
    {PaletteAction::smallerText, "smallerText"},
    {PaletteAction::appearanceLight, "appearanceLight"},
    {PaletteAction::appearanceDark, "appearanceDark"},
    {PaletteAction::appearanceSystem, "appearanceSystem"},
    {PaletteAction::lockJournal, "lockJournal"},
};

} // namespace

QString PaletteActions::rawValue(PaletteAction value)
{
    return rawValueIn(raws, value);
}

std::optional<PaletteAction> PaletteActions::fromRawValue(const QString& raw)
{
    return fromRawValueIn(raws, raw);
}

size_t qHash(PaletteAction action, size_t seed)
{
    // Hashing the text rather than the enumerator's number keeps the hash unchanged when
    // enumerators are reordered.
    return qHash(PaletteActions::rawValue(action), seed);
}

} // namespace jg
