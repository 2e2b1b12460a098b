#pragma once

#include "JournalGlimm/Sidebar/SidebarActions.h"

namespace jg {

class DayClock;
class EntryList;
class ModelClock;
class SidebarState;
class TagManagerController;
class RecorderStatus;

// Everything the sidebar's views show and ask for: the state owners they
// follow and the model operations they call. The model builds it; each view
// keeps only the parts it uses.
struct SidebarInputs {
    // The search, the filter, the months and the sections.
    SidebarState& sidebar;
    // The listed entries, whether they have loaded, and the selection.
    EntryList& entries;
    ModelClock& clock;
    // A new day opens a new month by default, without any entry changing.
    DayClock& dayClock;
    // An empty sidebar says when a recording is on its way.
    RecorderStatus& recorder;
    // The tags the filter menu offers.
    TagManagerController& tagManager;
    SidebarActions actions;
};

} // namespace jg
