#pragma once

#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "JournalGlimm/Sidebar/SidebarState.h"

namespace jg {

// Reads and drives the sidebar state's private working state, for tests only.
struct SidebarStateProbe {
    // Raised by every refresh: only the newest refresh may publish.
    static qint64 generation(const SidebarState& state) { return state.m_generation; }
    static std::optional<ModelClock::Instant> lastSearchEditAt(const SidebarState& state)
    {
        return state.m_lastSearchEditAt;
    }
    // Returns once the search service has answered everything asked so far;
    // the answers are then waiting in the event loop.
    static void waitForSearches(SidebarState& state) { state.m_searchService->indexedGeneration(); }
};

} // namespace jg
