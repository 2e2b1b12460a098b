#include "JournalGlimm/Composer/ComposerState.h"

#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/Composer/ComposerDrafts.h"
#include "JournalGlimm/Model/ObservedProperty.h"

#include <QCoroTask>
#include <QPointer>

namespace jg {

namespace {

// Typing writes the draft this long after the last change, not on every
// keystroke.
constexpr double draftSaveDelaySeconds = 1;

} // namespace

ComposerState::ComposerState(std::shared_ptr<ModelClock> clock, std::function<bool()> isShown,
                             QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_isShown(std::move(isShown)), m_date(m_clock->now())
{
}

ComposerState::~ComposerState() = default;

// MARK: - Text and date

void ComposerState::setComposerText(const QString& value)
{
    if (ObservedProperty::assign(*this, m_text, value, &ComposerState::composerTextChanged)) {
        scheduleDraftSave();
    }
}

// Only a date that goes with some text is worth a draft.
void ComposerState::setComposerDate(const QDateTime& value)
{
    if (!ObservedProperty::assign(*this, m_date, value, &ComposerState::composerDateChanged) ||
        !m_isShown() || TextUnits::isBlank(m_text)) {
        return;
    }
    scheduleDraftSave();
}

void ComposerState::setComposerConfirmingDiscard(bool value)
{
    ObservedProperty::assign(*this, m_confirmingDiscard, value,
                             &ComposerState::composerConfirmingDiscardChanged);
}

void ComposerState::setComposerError(const std::optional<QString>& value)
{
    ObservedProperty::assign(*this, m_error, value, &ComposerState::composerErrorChanged);
}

void ComposerState::setLeftoverDraftSavedAt(const std::optional<QDateTime>& value)
{
    ObservedProperty::assign(*this, m_leftoverDraftSavedAt, value,
                             &ComposerState::leftoverDraftSavedAtChanged);
}

// MARK: - The draft

void ComposerState::scheduleDraftSave()
{
    m_draftSaveTask.cancel();
    if (!m_drafts) {
        return;
    }
    [](QPointer<ComposerState> self, std::shared_ptr<ModelClock> clock,
       std::stop_token stop) -> QCoro::Task<> {
        if (!co_await clock->sleep(draftSaveDelaySeconds, stop) || !self) {
            co_return;
        }
        self->m_draftSaveTask.finished(stop);
        self->writeDraft();
    }(this, m_clock, m_draftSaveTask.restart());
}

void ComposerState::writeDraft()
{
    if (!m_drafts) {
        return;
    }
    if (TextUnits::isBlank(m_text)) {
        m_drafts->remove();
    } else {
        m_drafts->save(m_text, m_date);
    }
}

void ComposerState::flushDraft()
{
    if (m_draftSaveTask.isRunning()) {
        m_draftSaveTask.cancel();
        writeDraft();
    }
    if (m_drafts) {
        m_drafts->flush();
    }
}

void ComposerState::clearComposerText()
{
    setComposerText(QString());
    // The save that the change scheduled would only delete the draft, which
    // happens now.
    m_draftSaveTask.cancel();
    if (m_drafts) {
        m_drafts->remove();
    }
}

} // namespace jg
