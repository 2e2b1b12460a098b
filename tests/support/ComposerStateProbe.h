#pragma once

#include "JournalGlimm/Composer/ComposerState.h"

namespace jg {

// Reads the composer state's private working state, for tests only.
struct ComposerStateProbe {
    static bool draftSaveIsPending(const ComposerState& state) { return state.m_draftSaveTask.isRunning(); }
};

} // namespace jg
