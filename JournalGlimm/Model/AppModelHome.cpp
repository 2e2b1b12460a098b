#include "JournalGlimm/Foundation/Guarded.h"
#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"

namespace jg {

namespace {

// Follows one of the model's signals, or several that together tell of one
// value.
template <typename... Signals> HomeActions::Follow follow(AppModel& model, Signals... changes)
{
    return [&model, changes...](QObject* receiver, std::function<void()> changed) {
        (QObject::connect(&model, changes, receiver, changed), ...);
    };
}

} // namespace

HomeContext AppModel::homeContext()
{
    const QPointer<AppModel> target(this);
    HomeActions actions{
        .openComposer = guarded(target, [](AppModel& m) { m.openComposer(); }),
        .clearComposerText = guarded(target, [](AppModel& m) { m.clearComposerText(); }),
        .openMicrophoneSettings = guarded(target, [](AppModel& m) { m.openMicrophoneSettings(); }),
        .openSettings = guarded(target, [](AppModel& m) { m.raiseSettingsOpenRequest(); }),
        .openAdvancedSettings = guarded(target,
                                        [](AppModel& m) {
                                            m.advancedSettings().reveal();
                                            m.raiseSettingsOpenRequest();
                                        }),
        .chooseLibraryFolder = guarded(target, [](AppModel& m) { m.chooseLibraryFolder(); }),
        .useDefaultLibraryFolder = guarded(target, [](AppModel& m) { m.useDefaultLibraryFolder(); }),
        .hasLibrary = guarded(target, [](AppModel& m) { return m.store() != nullptr; }),
        .followLibrary = follow(*this, &AppModel::storeChanged),
        .libraryError = guarded(target, [](AppModel& m) { return m.libraryError(); }),
        .followLibraryError = follow(*this, &AppModel::libraryErrorChanged),
        .hasElevenLabsKey = guarded(target, [](AppModel& m) { return m.hasElevenLabsKey(); }),
        .hasDeepSeekKey = guarded(target, [](AppModel& m) { return m.hasDeepSeekKey(); }),
        .followKeys = follow(*this, &AppModel::hasElevenLabsKeyChanged, &AppModel::hasDeepSeekKeyChanged),
        .showingComposer = guarded(target, [](AppModel& m) { return m.showingComposer(); }),
        .followShowingComposer = follow(*this, &AppModel::showingComposerChanged),
        .homeStatsText = guarded(target, [](AppModel& m) { return m.homeStatsText(); }),
        .preferredColorScheme = guarded(target, [](AppModel& m) { return m.preferredColorScheme(); }),
    };
    return {.recording = *m_recording,
            .clock = *m_clock,
            .settings = m_settings,
            .account = *m_account,
            .reflections = *m_reflections,
            .composer = *m_composer,
            .entryList = *m_entryList,
            .recordingActions = recordingActions(),
            .actions = std::move(actions)};
}

} // namespace jg
