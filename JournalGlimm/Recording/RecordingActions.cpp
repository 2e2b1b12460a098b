#include "JournalGlimm/Recording/RecordingActions.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/GuardedOperation.h"

namespace jg {

RecordingActions RecordingActions::of(AppModel& model)
{
    const QPointer<AppModel> target(&model);
    return {
        guarded(target, [](AppModel& m) { m.startRecording(); }),
        guarded(target, [](AppModel& m) { m.stopRecording(AppModel::StopReason::user); }),
        guarded(target, [](AppModel& m) { m.discardRecording(); }),
        guarded(target, [](AppModel& m) { m.requestDiscardRecording(); }),
        guarded(target, [](AppModel& m) { m.openHomeFromHUD(); }),
    };
}

} // namespace jg
