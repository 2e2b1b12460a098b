#include "JournalGlimm/Recording/RecordingActions.h"

#include "JournalGlimm/Model/AppModel.h"

#include <QPointer>

namespace jg {

RecordingActions RecordingActions::of(AppModel& model)
{
    const QPointer<AppModel> target(&model);
    return {
        [target] {
            if (target) {
                target->startRecording();
            }
        },
        [target] {
            if (target) {
                target->stopRecording(AppModel::StopReason::user);
            }
        },
        [target] {
            if (target) {
                target->discardRecording();
            }
        },
        [target] {
            if (target) {
                target->requestDiscardRecording();
            }
        },
        [target] {
            if (target) {
                target->openHomeFromHUD();
            }
        },
    };
}

} // namespace jg
