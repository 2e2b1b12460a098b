// The composer's side of the model: its text and date, the draft kept on
// disk a second after the last change, cancelling with the discard question,
// and turning the text into a written entry.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Support/WordCount.h"
#include "JournalGlimm/Composer/ComposerDrafts.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "Platform/Notifications/DoneNotifier.h"

namespace jg {

namespace {

// Typing writes the draft this long after the last change, not on every
// keystroke.
constexpr double draftSaveDelaySeconds = 1;

} // namespace

// MARK: - Text and date

void AppModel::setComposerText(const QString& value)
{
    const QString old = m_composerText;
    assign(m_composerText, value, &AppModel::composerTextChanged);
    handleComposerTextChange(old);
}

void AppModel::handleComposerTextChange(const QString& old)
{
    if (m_composerText != old) {
        scheduleDraftSave();
    }
}

void AppModel::setComposerDate(const QDateTime& value)
{
    const QDateTime old = m_composerDate;
    assign(m_composerDate, value, &AppModel::composerDateChanged);
    handleComposerDateChange(old);
}

// Only a date that goes with some text is worth a draft.
void AppModel::handleComposerDateChange(const QDateTime& old)
{
    if (!m_showingComposer || m_composerDate == old || TextUnits::isBlank(m_composerText)) {
        return;
    }
    scheduleDraftSave();
}

bool AppModel::composerTidies() const
{
    return m_settings.tidyTypedEntries() && m_hasDeepSeekKey;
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
    } else if (TextUnits::isBlank(m_composerText) && m_drafts) {
        // An unsaved text survives closing and reopening the sheet; only an
        // empty composer takes the saved draft back.
        const std::optional<ComposerDrafts::Draft> draft = m_drafts->load();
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

// MARK: - The draft

void AppModel::scheduleDraftSave()
{
    m_draftSaveTask.cancel();
    if (!m_drafts) {
        return;
    }
    [](QPointer<AppModel> self, std::shared_ptr<ModelClock> clock, std::stop_token stop) -> QCoro::Task<> {
        if (!co_await clock->sleep(draftSaveDelaySeconds, stop) || !self) {
            co_return;
        }
        self->m_draftSaveTask.finished(stop);
        self->writeDraft();
    }(this, m_clock, m_draftSaveTask.restart());
}

void AppModel::writeDraft()
{
    if (!m_drafts) {
        return;
    }
    if (TextUnits::isBlank(m_composerText)) {
        m_drafts->remove();
    } else {
        m_drafts->save(m_composerText, m_composerDate);
    }
}

void AppModel::flushDraft()
{
    if (m_draftSaveTask.isRunning()) {
        m_draftSaveTask.cancel();
        writeDraft();
    }
    if (m_drafts) {
        m_drafts->flush();
    }
}

void AppModel::clearComposerText()
{
    setComposerText(QString());
    // The save that the change scheduled would only delete the draft, which
    // happens now.
    m_draftSaveTask.cancel();
    if (m_drafts) {
        m_drafts->remove();
    }
}

// MARK: - Saving and cancelling

std::optional<Entry> AppModel::saveComposer(std::optional<bool> tidy)
{
    const QString text = m_composerText;
    if (!m_store || TextUnits::isBlank(text)) {
        return std::nullopt;
    }
    const bool tidying = tidy.value_or(composerTidies());
    Entry created;
    try {
        created = m_store->createText(text, m_composerDate, tidying, EntryStore::defaultClient());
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
    if (TextUnits::isBlank(m_composerText)) {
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
