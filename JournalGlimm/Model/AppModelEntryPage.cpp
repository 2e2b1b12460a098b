// The inputs of an entry page: the state owners it shows and the model's
// operations, each of which does nothing once the model is gone.
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/EntryPage/EntryPageSources.h"
#include "JournalGlimm/Foundation/Guarded.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"

namespace jg {

namespace {

EntryPageActions entryPageActions(const QPointer<AppModel>& target)
{
    return {
        .updateTitle = guarded(
            target, [](AppModel& m, const QString& id, const QString& title) { m.updateTitle(id, title); }),
        .updateBody =
            guarded(target, [](AppModel& m, const QString& id, const QString& text,
                               const Transcript& loaded) { return m.updateBody(id, text, loaded); }),
        .addTag =
            guarded(target, [](AppModel& m, const QString& id, const QString& tag) { m.addTag(id, tag); }),
        .removeTag =
            guarded(target, [](AppModel& m, const QString& id, const QString& tag) { m.removeTag(id, tag); }),
        .removeLastTag = guarded(target, [](AppModel& m, const QString& id) { m.removeLastTag(id); }),
        .setLanguage = guarded(target, [](AppModel& m, const QString& id,
                                          const std::optional<QString>& code) { m.setLanguage(id, code); }),
        .copyMarkdown = guarded(target, [](AppModel& m, const QString& id) { m.copyMarkdown(id); }),
        .exportEntry = guarded(target, [](AppModel& m, const QString& id) { m.exportEntry(id); }),
        .showInFinder = guarded(target, [](AppModel& m, const QString& id) { m.showInFinder(id); }),
        .requestDelete = guarded(target, [](AppModel& m, const QString& id) { m.requestDelete(id); }),
        .requestRerun =
            guarded(target, [](AppModel& m, const QString& id, RerunMode mode) { m.requestRerun(id, mode); }),
        .retranscribeInEntryLanguage =
            guarded(target, [](AppModel& m, const QString& id) { m.retranscribeInEntryLanguage(id); }),
        .undoRerun = guarded(target, [](AppModel& m) { m.undoRerun(); }),
        .process = guarded(target, [](AppModel& m, const QString& id) { m.process(id); }),
        .filterByTag = guarded(target, [](AppModel& m, const QString& tag) { m.filterByTag(tag); }),
        .filterByMood = guarded(target, [](AppModel& m, const QString& mood) { m.filterByMood(mood); }),
        .openPlanFix = guarded(target, [](AppModel& m, PlanBlock block) { m.openPlanFix(block); }),
        .openSettings = guarded(target, [](AppModel& m) { m.raiseSettingsOpenRequest(); }),
        .accountNoticeInputs = guarded(target,
                                       [](AppModel& m) {
                                           return AccountNotice::Inputs{
                                               .useOwnKeys = m.settings().useOwnKeys(),
                                               .hasElevenLabsKey = m.hasElevenLabsKey(),
                                               .hasDeepSeekKey = m.hasDeepSeekKey(),
                                               .isSignedIn = m.account().isSignedIn(),
                                           };
                                       }),
        .audioURL = guarded(target, [](AppModel& m, const Entry& entry) { return m.audioURL(entry); }),
        .isSynced = guarded(target, [](AppModel& m, const Entry& entry) { return m.isSynced(entry); }),
        .store = guarded(target, [](AppModel& m) { return m.store(); }),
        .followBodyFontSize =
            guarded(target,
                    [](AppModel& m, QObject* context, const std::function<void()>& handler) {
                        QObject::connect(&m, &AppModel::bodyFontSizeChanged, context, handler);
                    }),
        .followAccountNoticeInputs =
            guarded(target,
                    [](AppModel& m, QObject* context, const std::function<void()>& handler) {
                        QObject::connect(&m.settings(), &AppSettings::useOwnKeysChanged, context, handler);
                        QObject::connect(&m, &AppModel::hasElevenLabsKeyChanged, context, handler);
                        QObject::connect(&m, &AppModel::hasDeepSeekKeyChanged, context, handler);
                        QObject::connect(&m.account(), &AccountController::stateChanged, context, handler);
                    }),
        .followEditsDue =
            guarded(target,
                    [](AppModel& m, QObject* context, const std::function<void(const QString&)>& handler) {
                        QObject::connect(&m, &AppModel::editsDue, context, handler);
                    }),
    };
}

} // namespace

EntryPageSources AppModel::entryPageSources()
{
    const QPointer<AppModel> target(this);
    return {
        .entries = *m_entryList,
        .feedback = *m_entryFeedback,
        .clock = *m_clock,
        .settings = settings(),
        .attachments = *m_attachments,
        .player = *m_player,
        .sidebar = *m_sidebar,
        .sync = *m_sync,
        .actions = entryPageActions(target),
    };
}

} // namespace jg
