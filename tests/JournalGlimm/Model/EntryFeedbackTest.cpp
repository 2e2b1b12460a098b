/*
 * Checks that a change made on the EntryFeedback an AppModel hands out can be read back from the
 * model and makes the model send its own signal. Each Relay row joins a setter, a getter and a
 * signal, and one loop puts them all through the same steps: change twice, read, count the
 * signals. A further property needs only a further row.
 */
#include "JournalGlimm/Model/EntryFeedback.h"

#include "JournalGlimm/Model/AppModel.h"
#include "support/LoadedModelTest.h"

#include <functional>
#include <gtest/gtest.h>
#include <QSignalSpy>

namespace jg {

namespace {

using EntryFeedbackTest = test::LoadedModelTest<>;

// One property of the feedback: a change made on the owner, whether the
// model reads it back, and the model's signal of it.
struct Relay {
    const char* name;
    std::function<void(EntryFeedback&)> change;
    std::function<bool(const AppModel&)> modelSeesChange;
    // A member pointer, so a signal that is renamed or removed stops the build instead of leaving
    // a spy that hears nothing.
    void (AppModel::*modelSignal)();
};

} // namespace

TEST_F(EntryFeedbackTest, AChangeOnTheOwnerIsTheModelsAndTellsTheModelsObserversOnce)
{
    // The lambdas below hold this by reference, so it must live as long as the relays.
    const QString id = QStringLiteral("a");
    const QList<Relay> relays{
        {"action notice",
         [&](EntryFeedback& f) {
             f.setActionNotice(ActionNotice{id, QStringLiteral("x")});
         },
         [&](const AppModel& m) { return m.actionNotice() && m.actionNotice()->id == id; },
         &AppModel::actionNoticeChanged},
        {"saved mark", [&](EntryFeedback& f) { f.setSavedFlashID(id); },
         [&](const AppModel& m) { return m.savedFlashID() == id; }, &AppModel::savedFlashIDChanged},
        {"copied mark", [&](EntryFeedback& f) { f.setCopiedFlashID(id); },
         [&](const AppModel& m) { return m.copiedFlashID() == id; }, &AppModel::copiedFlashIDChanged},
        {"re-run undo", [&](EntryFeedback& f) { f.setRerunUndo(RerunUndo{.id = id}); },
         [&](const AppModel& m) { return m.rerunUndo() && m.rerunUndo()->id == id; },
         &AppModel::rerunUndoChanged},
        {"find request",
         [&](EntryFeedback& f) {
             f.setEntryFindRequest(EntryFindRequest{id, true, 1});
         },
         [&](const AppModel& m) {
             return m.entryFindRequest() == EntryFindRequest{id, true, 1};
         },
         &AppModel::entryFindRequestChanged},
    };
    for (const Relay& relay : relays) {
        SCOPED_TRACE(relay.name);
        // Made before the change and anew for each relay, so it hears the first signal and carries
        // no count over.
        QSignalSpy told(model.get(), relay.modelSignal);
        relay.change(model->entryFeedback());
        // The second, equal change must stay silent: a setter that tells without comparing would
        // bring the count to 2.
        relay.change(model->entryFeedback());
        EXPECT_TRUE(relay.modelSeesChange(*model));
        EXPECT_EQ(told.count(), 1) << "an equal value tells no one";
    }
}

} // namespace jg
