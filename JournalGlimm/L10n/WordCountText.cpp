/*
 * Turns a count into its label: 1 gives "1 word", 0 takes the plural pattern.
 */
#include "JournalGlimm/L10n/WordCountText.h"

#include "JournalGlimm/L10n/L10n.h"

namespace jg {

QString WordCountText::words(qint64 count)
{
    return count == 1 ? L10n::string(QStringLiteral("1 word"))
                      : L10n::format(QStringLiteral("%d words"), count);
}

} // namespace jg
