// The composer's side of the model: its state (text, date, the draft kept
// on disk) as the model's, opening, cancelling with the discard question,
// and turning the text into a written entry.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Support/WordCount.h"
#include "JournalGlimm/Composer/ComposerActions.h"
#include "JournalGlimm/Composer/ComposerDrafts.h"
#include "JournalGlimm/Composer/ComposerState.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "Platform/Notifications/DoneNotifier.h"

namespace jg {

// MARK: - The composer's state

const QString& AppModel::composerText() const
{
    return m_composer->composerText();
}

void AppModel::setComposerText(const QString& value)
{
    m_composer->setComposerText(value);
}

const QDateTime& AppModel::composerDate() const
{
    return m_composer->composerDate();
}

void AppModel::setComposerDate(const QDateTime& value)
{
    m_composer->setComposerDate(value);
}

bool AppModel::composerConfirmingDiscard() const
{
    return m_composer->composerConfirmingDiscard();
}

void AppModel::setComposerConfirmingDiscard(bool value)
{
    m_composer->setComposerConfirmingDiscard(value);
}

const std::optional<QString>& AppModel::composerError() const
{
    return m_composer->composerError();
}

void AppModel::setComposerError(const std::optional<QString>& value)
{
    m_composer->setComposerError(value);
}

const std::optional<QDateTime>& AppModel::leftoverDraftSavedAt() const
{
    return m_composer->leftoverDraftSavedAt();
}

void AppModel::setLeftoverDraftSavedAt(const std::optional<QDateTime>& value)
{
    m_composer->setLeftoverDraftSavedAt(value);
}

const std::shared_ptr<ComposerDrafts>& AppModel::drafts() const
{
    return m_composer->drafts();
}

void AppModel::flushDraft()
{
    m_composer->flushDraft();
}

void AppModel::savePendingText()
{
    emit editsDue(QString());
    flushDraft();
}

void AppModel::clearComposerText()
{
    m_composer->clearComposerText();
}

bool AppModel::composerTidies() const
{
    return m_settings.tidyTypedEntries() && m_hasDeepSeekKey;
}

ComposerActions AppModel::composerActions()
{
    return {
        [this] { saveComposer(); },          [this] { requestCancelComposer(); },
        [this] { discardComposer(); },       [this] { return showingComposer(); },
        [this] { return hasDeepSeekKey(); },
    };
}

// MARK: - Opening

void AppModel::openComposer(const std::optional<QString>& prefill)
{
    if (!m_store) {
        return;
    }
    // The sheet's tidy switch reads the key state.
    refreshKeyPresence();
    std::optional<QDateTime> draftDate;
    if (prefill) {
        setComposerText(*prefill);
    } else if (TextUnits::isBlank(composerText()) && drafts()) {
        // An unsaved text survives closing and reopening the sheet; only an
        // empty composer takes the saved draft back.
        const std::optional<ComposerDrafts::Draft> draft = drafts()->load();
        if (draft && !TextUnits::isBlank(draft->text)) {
            setComposerText(draft->text);
            // An entry is never dated in the future.
            if (draft->date && *draft->date <= m_clock->now()) {
                draftDate = draft->date;
            }
        }
    }
    if (!m_showingComposer) {
        setComposerDate(draftDate.value_or(m_clock->now()));
    }
    setComposerError(std::nullopt);
    setComposerConfirmingDiscard(false);
    setLeftoverDraftSavedAt(std::nullopt);
    showMainWindow();
    setShowingComposer(true);
}

// MARK: - Saving and cancelling

std::optional<Entry> AppModel::saveComposer(std::optional<bool> tidy)
{
    const QString text = composerText();
    if (!m_store || TextUnits::isBlank(text)) {
        return std::nullopt;
    }
    const bool tidying = tidy.value_or(composerTidies());
    Entry created;
    try {
        created = m_store->createText(text, composerDate(), tidying, EntryStore::defaultClient());
    } catch (...) {
        // The sheet stays with its text and draft, so nothing typed is lost.
        const std::exception_ptr failure = std::current_exception();
        setComposerError(L10n::string(QStringLiteral("The entry could not be saved.")) + u' ' +
                         HumanError::describe(failure));
        log(QStringLiteral("composer save failed: ") + ErrorDescription::of(failure));
        return std::nullopt;
    }
    setComposerConfirmingDiscard(false);
    setComposerError(std::nullopt);
    setShowingComposer(false);
    clearComposerText();
    log(QStringLiteral("composer saved ") + created.id + QStringLiteral(" (") +
        QString::number(WordCount::count(text)) + QStringLiteral(" words, tidy=") +
        (tidying ? QStringLiteral("true") : QStringLiteral("false")) + u')');
    reloadEntries();
    setSelectedID(created.id);
    if (tidying) {
        // The pipeline asks for the sync once the entry is done.
        DoneNotifier::prepare();
        process(created.id);
    } else {
        requestSync(true);
    }
    return created;
}

void AppModel::requestCancelComposer()
{
    if (!m_showingComposer) {
        return;
    }
    if (TextUnits::isBlank(composerText())) {
        discardComposer();
        return;
    }
    // The text is safe on disk while the question shows.
    flushDraft();
    setComposerConfirmingDiscard(true);
}

void AppModel::discardComposer()
{
    setComposerConfirmingDiscard(false);
    setComposerError(std::nullopt);
    setShowingComposer(false);
    clearComposerText();
}

} // namespace jg
