#include "JournalGlimm/L10n/L10n.h"

namespace jg {

QString L10n::string(const QString& key)
{
    // Until the string tables exist every text is its English key.
    return key;
}

} // namespace jg
