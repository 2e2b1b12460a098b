#include "JournalGlimm/Recording/RecordingActions.h"

#include "JournalGlimm/Model/AppModel.h"

#include <QPointer>

namespace jg {

namespace {

// One model operation, skipped once the model is gone.
template <typename Operation>
std::function<void()> guarded(const QPointer<AppModel>& target, Operation operation)
{
    return [target, operation] {
        if (target) {
            operation(*target);
        }
    };
}

} // namespace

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
