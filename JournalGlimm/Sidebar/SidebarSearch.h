#pragma once

namespace jg {

// The sidebar's search over the open library's entries. The model makes a
// fresh one for every library it opens, so an index of an older library
// never answers for a newer one. Searching is not here yet.
class SidebarSearchService {
public:
    // The entry-list generation the index was built for; -1 before any.
    int indexedGeneration() const { return -1; }
};

} // namespace jg
