/*
 * Chooses the route for AI work and renders that choice as text.
 */
#include "JournalServices/Http/AIMode.h"

namespace jg {

AIMode AIMode::decide(bool useOwnKeys, bool hasOwnKeys, std::optional<bool> managedActive)
{
    // With useOwnKeys set but no keys present, the choice falls through to the managed check.
    if (useOwnKeys && hasOwnKeys) {
        return ownKeys();
    }
    if (managedActive.value_or(false)) {
        return managed();
    }
    // An absent managedActive and a false one both end here.
    return none(PlanBlock::signedOut);
}

QString AIMode::label() const
{
    switch (m_kind) {
    case Kind::ownKeys:
        return QStringLiteral("own-keys");
    case Kind::managed:
        return QStringLiteral("managed");
    case Kind::none:
        break;
    }
    return QStringLiteral("none(") + PlanBlocks::rawValue(m_block.value_or(PlanBlock::signedOut)) +
           QLatin1Char(')');
}

} // namespace jg
