#include "JournalGlimm/Lock/LockScreenInputs.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecordingActions.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"

#include <QPointer>

namespace jg {

LockScreenInputs LockScreenInputs::of(AppModel& model)
{
    const QPointer<AppModel> target(&model);
    return {
        model.appLock(),
        model.settings(),
        model.recorder(),
        {
            [target] {
                if (target) {
                    target->togglePause();
                }
            },
            // A user stop, never the toggle: pressed on a recording that has
            // just ended, the toggle would start a new one behind the lock.
            model.recordingActions().stop,
        },
        model.clock().shared_from_this(),
    };
}

} // namespace jg
