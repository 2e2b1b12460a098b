#include "JournalCore/Sync/SyncTime.h"

namespace jg {

bool SyncTime::same(const QDateTime& first, const QDateTime& second)
{
    if (!first.isValid() || !second.isValid()) {
        return first.isValid() == second.isValid();
    }
    return first.toMSecsSinceEpoch() == second.toMSecsSinceEpoch();
}

} // namespace jg
