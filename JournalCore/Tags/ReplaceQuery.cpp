/*
 * Builds a replace query from five explicit values and hashes all five, the same members the
 * defaulted comparison reads, so that equal queries get equal hashes for the same seed.
 */
#include "JournalCore/Tags/ReplaceQuery.h"

#include <utility>

namespace jg {

ReplaceQuery::ReplaceQuery(QString find, QString replacement, bool matchCase, bool wholeWords,
                           bool includeOriginal)
    : find(std::move(find)), replacement(std::move(replacement)), matchCase(matchCase),
      wholeWords(wholeWords), includeOriginal(includeOriginal)
{
}

size_t qHash(const ReplaceQuery& query, size_t seed)
{
    return qHashMulti(seed, query.find, query.replacement, query.matchCase, query.wholeWords,
                      query.includeOriginal);
}

} // namespace jg
