#include "JournalCore/Ask/AskContext.h"

namespace jg {

QStringList AskContext::entryIDs() const
{
    QStringList ids;
    ids.reserve(sources.size());
    for (const AskSource& source : sources) {
        ids.append(source.entryID);
    }
    return ids;
}

} // namespace jg
