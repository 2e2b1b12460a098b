/*
 * Maps an entry's origin to a short localized phrase, with no state kept between calls.
 */
#include "JournalGlimm/Sync/EntryOriginLabel.h"

#include "JournalGlimm/L10n/L10n.h"

namespace jg {

QString EntryOriginLabel::label(EntryOrigin origin)
{
    // There is no default case, so a compiler that checks enum switches can point out an origin
    // added later. Until it gets a case, such a value reads as "synced".
    switch (origin) {
    case EntryOrigin::web:
        return L10n::string(QStringLiteral("from web"));
    case EntryOrigin::telegram:
        return L10n::string(QStringLiteral("from Telegram"));
    case EntryOrigin::cli:
        return L10n::string(QStringLiteral("from the command line"));
    case EntryOrigin::agent:
        return L10n::string(QStringLiteral("from an agent"));
    case EntryOrigin::otherApp:
        return L10n::string(QStringLiteral("from another app"));
    case EntryOrigin::otherMac:
        return L10n::string(QStringLiteral("from another Mac"));
    case EntryOrigin::synced:
        break;
    }
    return L10n::string(QStringLiteral("synced"));
}

} // namespace jg
