/*
 * Reads and steps one stored number; the range is applied only on a step, so a stored value
 * outside it comes back unchanged until then.
 */
#include "JournalGlimm/Settings/BodyFontSize.h"

#include "JournalGlimm/Settings/PreferencesStore.h"

#include <algorithm>

namespace jg {

namespace {

constexpr auto storageKey = "bodyFontSize";
constexpr double defaultSize = 16;
constexpr double smallestSize = 13;
constexpr double largestSize = 22;

} // namespace

double BodyFontSize::stored()
{
    return PreferencesStore::standard()->number(QLatin1String(storageKey)).value_or(defaultSize);
}

double BodyFontSize::adjust(double step)
{
    // A stored 21 with step 2 gives 23, held to 22.
    const double adjusted = std::min(std::max(stored() + step, smallestSize), largestSize);
    PreferencesStore::standard()->setNumber(QLatin1String(storageKey), adjusted);
    return adjusted;
}

} // namespace jg
