#pragma once

#include "JournalGlimm/Composer/ComposerActions.h"

namespace jg {
class AppModel;
}

namespace jg::test {

// The model's save, cancel and discard of the composer, done on the model's
// public fields, its entry store and its draft store as the model is to do
// them, for the sheet's tests while the model does not carry them itself.
ComposerActions composerStandIn(AppModel& model);

} // namespace jg::test
