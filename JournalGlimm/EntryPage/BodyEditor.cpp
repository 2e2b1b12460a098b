#include "JournalGlimm/EntryPage/BodyEditor.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/EntryPage/EditorFocus.h"
#include "JournalGlimm/EntryPage/EntryFindBar.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/EntryPage/SpacedLines.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QMimeData>
#include <QPointer>

namespace jg {

BodyEditor::BodyEditor(EntryPageSources sources, QString entryID, const QString& text, double fontSize,
                       QWidget* parent)
    : QTextEdit(parent), m_sources(std::move(sources)), m_entryID(std::move(entryID)), m_text(text),
      m_findBar(new EntryFindBar(*this, this))
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    QPalette clear;
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    // The text lines up with the title and the tags above it.
    document()->setDocumentMargin(0);
    // Lines wrap at the column; nothing scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAccessibleName(L10n::string(QStringLiteral("Entry text")));
    setFontSize(fontSize);
    if (const std::optional<Entry> stored = m_sources.entries.entry(m_entryID)) {
        adoptBase(*stored);
    }
    m_startDraft = text;
    replaceText(text);
    connect(this, &QTextEdit::textChanged, this, &BodyEditor::scheduleSave);
    connect(m_findBar, &EntryFindBar::shownChanged, this, &BodyEditor::placeFindBar);
    connect(&m_sources.feedback, &EntryFeedback::entryFindRequestChanged, this,
            [this] { handleFindRequest(m_sources.feedback.entryFindRequest()); });
}

BodyEditor::~BodyEditor()
{
    cancelSave();
    cancelAnswer();
    EntryFindBar::unregister(this, m_entryID);
}

void BodyEditor::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    if (hasFocus() || isSavePending()) {
        return;
    }
    if (const std::optional<Entry> stored = m_sources.entries.entry(m_entryID)) {
        adoptBase(*stored);
    }
    m_startDraft = text;
    // The editor's own text coming back from a save (typed, or replaced from
    // the find bar while it had the focus) keeps the cursor and the undo
    // history.
    if (text != draft()) {
        replaceText(text);
    }
}

void BodyEditor::replaceText(const QString& text)
{
    setPlainText(text);
    SpacedLines::apply(*document());
}

void BodyEditor::setFontSize(double fontSize)
{
    const QFont font = EntryFonts::body(fontSize);
    if (this->font() != font) {
        setFont(font);
    }
}

void BodyEditor::scheduleSave()
{
    if (draft() == m_text) {
        return;
    }
    cancelSave();
    const QPointer<BodyEditor> self(this);
    m_saveWake = m_sources.clock.scheduleWake(saveDelaySeconds, [self] {
        if (self) {
            self->m_saveWake.reset();
            self->write(self->draft());
        }
    });
}

void BodyEditor::flush()
{
    cancelSave();
    const std::optional<Entry> stored = m_sources.entries.entry(m_entryID);
    if (stored && !EntryStatus::isBusy(*stored)) {
        write(draft());
    }
}

void BodyEditor::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    if (EditorFocus::leavesField(event->reason())) {
        flush();
    }
}

void BodyEditor::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    EntryFindBar::registerEditor(this, m_findBar, m_entryID);
    handleFindRequest(m_sources.feedback.entryFindRequest());
}

void BodyEditor::hideEvent(QHideEvent* event)
{
    QTextEdit::hideEvent(event);
    cancelAnswer();
    EntryFindBar::unregister(this, m_entryID);
    flush();
}

void BodyEditor::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    placeFindBar();
}

void BodyEditor::insertFromMimeData(const QMimeData* source)
{
    // Pasted and dropped words arrive as if typed: in the spacing of the line
    // they land in, and as the characters they are, never read as Markdown
    // or other formatting that the saved plain text would lose.
    const QString text = source->text();
    if (text.isEmpty()) {
        return;
    }
    textCursor().insertText(text);
    ensureCursorVisible();
}

// MARK: - Find requests

void BodyEditor::handleFindRequest(const std::optional<EntryFindRequest>& request)
{
    if (!request || request->id != m_entryID) {
        return;
    }
    cancelAnswer();
    tryAnswer(*request, 0);
}

void BodyEditor::tryAnswer(const EntryFindRequest& request, int attempt)
{
    if (m_sources.feedback.entryFindRequest() != request) {
        return;
    }
    // After the last try and its pause the request is dropped.
    if (attempt == EntryFindRequest::answerTries) {
        m_sources.feedback.setEntryFindRequest(std::nullopt);
        return;
    }
    if (EntryFindBar::entryID() == m_entryID && EntryFindBar::show(request.replace)) {
        m_sources.feedback.setEntryFindRequest(std::nullopt);
        return;
    }
    const QPointer<BodyEditor> self(this);
    m_answerWake =
        m_sources.clock.scheduleWake(EntryFindRequest::answerPauseSeconds, [self, request, attempt] {
            if (self) {
                self->m_answerWake.reset();
                self->tryAnswer(request, attempt + 1);
            }
        });
}

void BodyEditor::cancelAnswer()
{
    if (m_answerWake) {
        m_sources.clock.cancelWake(*m_answerWake);
        m_answerWake.reset();
    }
}

void BodyEditor::placeFindBar()
{
    const bool shown = m_findBar->isVisibleTo(this);
    const int height = shown ? m_findBar->sizeHint().height() : 0;
    m_findBar->setGeometry(0, 0, width(), height);
    setViewportMargins(0, shown ? height + EntryFindBar::padding : 0, 0, 0);
}

void BodyEditor::cancelSave()
{
    if (m_saveWake) {
        m_sources.clock.cancelWake(*m_saveWake);
        m_saveWake.reset();
    }
}

void BodyEditor::write(const QString& draft)
{
    const std::optional<Entry> stored = m_sources.entries.entry(m_entryID);
    if (!stored) {
        return;
    }
    // A draft the user left as it started is no edit: writing it would put
    // back a text that changed underneath while the editor merely had focus.
    if (draft == m_startDraft) {
        return;
    }
    const QString storedText = stored->displayText();
    const bool movedOn = stored->revision != m_baseRevision && storedText != m_baseText;
    if (movedOn && draft != storedText && draft != stored->transcript.tidy) {
        keepConflictCopy(*stored);
    }
    m_sources.actions.updateBody(m_entryID, draft);
    const std::optional<Entry> saved = m_sources.entries.entry(m_entryID);
    // After a failed write the draft stays unsaved, so the next flush tries again.
    if (saved && (saved->transcript.tidy == draft || saved->displayText() == draft)) {
        adoptBase(*saved);
        m_startDraft = draft;
    }
}

void BodyEditor::adoptBase(const Entry& entry)
{
    m_baseRevision = entry.revision;
    m_baseText = entry.displayText();
}

void BodyEditor::keepConflictCopy(const Entry& other)
{
    const std::shared_ptr<EntryStore> store = m_sources.actions.store();
    if (!store) {
        return;
    }
    try {
        const QString copy = store->writeConflictCopy(other, m_sources.clock.now());
        log(QStringLiteral("entry page: the text of %1 changed while it was edited; kept revision %2 as %3")
                .arg(m_entryID)
                .arg(other.revision)
                .arg(QFileInfo(copy).fileName()));
    } catch (...) {
        log(QStringLiteral("entry page: could not keep the other text of %1: %2")
                .arg(m_entryID, ErrorDescription::of(std::current_exception())));
    }
}

} // namespace jg
