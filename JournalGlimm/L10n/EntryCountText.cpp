/*
 * Uses the singular text for exactly 1 and the counted format for other values.
 */
#include "JournalGlimm/L10n/EntryCountText.h"

#include "JournalGlimm/L10n/L10n.h"

namespace jg {

QString EntryCountText::entries(qint64 count)
{
    return count == 1 ? L10n::string(QStringLiteral("1 entry"))
                      : L10n::format(QStringLiteral("%d entries"), count);
}

} // namespace jg
