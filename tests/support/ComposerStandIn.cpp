/*
 * Builds the composer's save, cancel and discard as closures over the model, which they hold by
 * reference, so it must outlive them. A successful save and a cancel of blank text both end in
 * discard(), which resets the fields and removes the draft; cancelling real text only asks for
 * confirmation.
 */
#include "ComposerStandIn.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/Composer/ComposerDraftStore.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"

namespace jg::test {

namespace {

void discard(AppModel& model)
{
    model.setComposerConfirmingDiscard(false);
    model.setComposerError(std::nullopt);
    model.setShowingComposer(false);
    model.setComposerText(QString());
    if (model.drafts()) {
        model.drafts()->remove();
    }
}

void requestCancel(AppModel& model)
{
    if (!model.showingComposer()) {
        return;
    }
    if (TextUnits::isBlank(model.composerText())) {
        discard(model);
        return;
    }
    // Saved and flushed before the question is raised, so the draft is stored whatever the answer;
    // discarding removes it again.
    if (model.drafts()) {
        model.drafts()->save(model.composerText(), model.composerDate());
        model.drafts()->flush();
    }
    model.setComposerConfirmingDiscard(true);
}

void save(AppModel& model)
{
    // With no store or only blank text nothing happens, and the composer stays open.
    if (!model.store() || TextUnits::isBlank(model.composerText())) {
        return;
    }
    // Tidying takes both the setting and a DeepSeek key; with either missing the entry is created
    // without it.
    const bool tidy = model.settings().tidyTypedEntries() && model.hasDeepSeekKey();
    try {
        model.store()->createText(model.composerText(), model.composerDate(), tidy,
                                  EntryStore::defaultClient());
    } catch (...) {
        model.setComposerError(L10n::string(QStringLiteral("The entry could not be saved.")) +
                               QStringLiteral(" ") + HumanError::describe(std::current_exception()));
        // Leaving before discard() keeps the text and the draft, so the save can be tried again.
        return;
    }
    discard(model);
}

} // namespace

ComposerActions composerStandIn(AppModel& model)
{
    return {[&model] { save(model); }, [&model] { requestCancel(model); },
            [&model] {
                discard(model);
            }};
}

} // namespace jg::test
