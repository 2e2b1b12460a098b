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

#include <algorithm>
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
    m_base = m_sources.entries.entry(m_entryID);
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
    m_text = text;
    const std::optional<Entry> stored = m_sources.entries.entry(m_entryID);
    if (!stored) {
        return;
    }
    // The editor's own save coming back, or a change that left the texts
    // alone: the draft, its cursor and its undo history stay.
    if (m_base && stored->transcript.raw == m_base->transcript.raw &&
        stored->transcript.tidy == m_base->transcript.tidy) {
        return;
    }
    takeStoredVersion(*stored);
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
    const std::optional<Entry> shown = m_sources.entries.entry(m_entryID);
    if (!shown) {
        return;
    }
    // A draft the user left as it started is no edit: writing it would put
    // back a text that changed underneath while the editor merely had focus.
    if (draft == m_startDraft) {
        return;
    }
    const Transcript loaded = m_base ? m_base->transcript : shown->transcript;
    const BodySave result = m_sources.actions.updateBody(m_entryID, draft, loaded);
    switch (result.outcome) {
    case BodySave::Outcome::saved:
    case BodySave::Outcome::unchanged:
        m_base = result.stored;
        m_startDraft = draft;
        break;
    case BodySave::Outcome::movedOn:
        takeStoredVersion(*result.stored);
        break;
    case BodySave::Outcome::failed:
        // The draft stays unsaved, so the next flush tries again.
        break;
    }
}

void BodyEditor::takeStoredVersion(const Entry& stored)
{
    const QString draft = this->draft();
    const QString text = stored.displayText();
    // A draft that could not be kept stays on screen, still based on the
    // version it started from: the next save tries again and writes over
    // nothing.
    if (draft != m_startDraft && draft != text && draft != stored.transcript.tidy && !keepDraft(draft)) {
        return;
    }
    cancelSave();
    m_base = stored;
    m_text = text;
    m_startDraft = text;
    if (text != draft) {
        const int position = textCursor().position();
        replaceText(text);
        QTextCursor cursor = textCursor();
        cursor.setPosition(std::min(position, int(document()->characterCount()) - 1));
        setTextCursor(cursor);
    }
}

bool BodyEditor::keepDraft(const QString& draft)
{
    const std::shared_ptr<EntryStore> store = m_sources.actions.store();
    const std::optional<Entry> base = m_base ? m_base : m_sources.entries.entry(m_entryID);
    if (!store || !base) {
        return false;
    }
    Entry version = *base;
    version.transcript.tidy = draft;
    version.touch(m_sources.clock.now());
    try {
        const QString copy =
            store->keepConflictCopy(version, m_sources.clock.now(), store->mediaInFolder(version), false);
        log(QStringLiteral("entry page: the text of %1 changed while it was edited; kept the draft as %2")
                .arg(m_entryID, QFileInfo(copy).fileName()));
    } catch (...) {
        log(QStringLiteral("entry page: could not keep the draft of %1: %2")
                .arg(m_entryID, ErrorDescription::of(std::current_exception())));
        return false;
    }
    emit conflictCopyKept();
    return true;
}

} // namespace jg
