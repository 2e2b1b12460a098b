/*
 * Converts mascot states to their names and back, with one table serving both directions.
 */
#include "JournalGlimm/Mascot/GlimmState.h"

#include "JournalCore/Support/RawValues.h"

#include <iterator>

namespace jg {

namespace {

constexpr RawValueRow<GlimmState> caseNames[] = {
    {GlimmState::idle, "idle"},     {GlimmState::resting, "resting"}, {GlimmState::listening, "listening"},
    {GlimmState::paused, "paused"}, {GlimmState::writing, "writing"}, {GlimmState::done, "done"},
    {GlimmState::error, "error"},
};
// Compares counts only: a state added to allCases without a row here stops the build, but a
// repeated row would pass.
static_assert(std::size(caseNames) == std::size(GlimmStates::allCases));

} // namespace

QString GlimmStates::caseName(GlimmState state)
{
    return rawValueIn(caseNames, state);
}

std::optional<GlimmState> GlimmStates::fromCaseName(const QString& name)
{
    return fromRawValueIn(caseNames, name);
}

} // namespace jg
