#pragma once

#include "JournalCore/Import/PreparedImport.h"
#include "JournalGlimm/Import/ImportController.h"

namespace jg {

// Reads and drives the import controller's private working state, for tests
// and renders only.
struct ImportControllerProbe {
    // As when a read, a run or a published value got the phase there.
    static void setPhase(ImportController& controller, const ImportController::Phase& phase)
    {
        controller.setPhase(phase);
    }
    static void setSourceName(ImportController& controller, const QString& name)
    {
        controller.setSourceName(name);
    }
    static void setKind(ImportController& controller, ImportFormat kind) { controller.setKind(kind); }
    // A progress value arriving from the run's thread.
    static void publishProgress(ImportController& controller, const ImportProgress& progress)
    {
        controller.publishProgress(progress);
    }
    static void tidyLater(ImportController& controller, const QStringList& ids) { controller.tidyLater(ids); }
    static const std::shared_ptr<PreparedImport>& prepared(const ImportController& controller)
    {
        return controller.m_prepared;
    }
};

} // namespace jg
