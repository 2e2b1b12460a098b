/*
 * Builds the page of one entry and keeps it in step with the model. The constructor lays out the
 * sections once and ties the model's signals to a single-shot timer; refresh() then looks the
 * entry up by its id and decides section by section what shows. The raw text switch and the
 * celebration live in EntryPageState, whose changes lead to another refresh. Unsaved edits are
 * written by flushEditors() when the page hides, when it is destroyed and when the model asks for
 * them. The two mascots lie outside the layouts and are placed by hand.
 */
#include "JournalGlimm/EntryPage/EntryPageView.h"

#include "JournalGlimm/EntryPage/ActionNoticeCard.h"
#include "JournalGlimm/EntryPage/AudioPlayerCard.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/ConflictCopyCard.h"
#include "JournalGlimm/EntryPage/EntryActionBar.h"
#include "JournalGlimm/EntryPage/EntryCard.h"
#include "JournalGlimm/EntryPage/EntryDetailsRegion.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/EntryPage/EntryHeaderView.h"
#include "JournalGlimm/EntryPage/EntryPageState.h"
#include "JournalGlimm/EntryPage/FadingGlimmView.h"
#include "JournalGlimm/EntryPage/FailureCard.h"
#include "JournalGlimm/EntryPage/FailureText.h"
#include "JournalGlimm/EntryPage/LeavingSection.h"
#include "JournalGlimm/EntryPage/PipelineProgressView.h"
#include "JournalGlimm/EntryPage/RawTextPanel.h"
#include "JournalGlimm/EntryPage/RerunUndoChip.h"
#include "JournalGlimm/EntryPage/SummaryQuote.h"
#include "JournalGlimm/EntryPage/TagsRow.h"
#include "JournalGlimm/EntryPage/WaitingCard.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Model/ModelRecords.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/BodyFontSize.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"

#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>

namespace jg {

namespace {

// An empty place for a section another feature brings.
QWidget* makeSlot()
{
    // The slot starts hidden and takes no room in its column until a refresh or a fade shows it.
    auto* slot = new QWidget;
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    slot->hide();
    return slot;
}

// Counts what the slot's layout holds, hidden widgets included, so a slot stays filled while its
// section is merely hidden.
bool isFilled(const QWidget* slot)
{
    return slot->layout() != nullptr && slot->layout()->count() > 0;
}

// The header keeps its status chip out of the corner mascot's frame.
static_assert(EntryHeaderView::mascotRoom == EntryPageView::cornerMascotSize.width() -
                                                 EntryPageView::cornerMascotOffset.x() -
                                                 EntryCard::trailingPadding);

// Where the corner mascot comes from and where it goes.
constexpr QPointF mascotEntryOffset{30, -20};
constexpr QPointF mascotExitOffset{24, -28};

} // namespace

// Members are initialised in the order the class declares them, so m_sources and m_state must stay
// declared ahead of the sections built from them here. `sources` itself has been moved from by
// then, which is why the sections are given m_sources.
EntryPageView::EntryPageView(EntryPageSources sources, const QString& entryID, QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)), m_entryID(entryID), m_state(new EntryPageState(this)),
      m_content(new QWidget), m_card(new EntryCard(EntryCard::ShadowRoom::outside)),
      m_stateCardSlot(makeSlot()), m_region(new EntryDetailsRegion),
      m_tagsRow(new TagsRow(m_sources, entryID)), m_audioCardSlot(makeSlot()), m_photoStripSlot(makeSlot()),
      m_summary(new SummaryQuote), m_processingSlot(makeSlot()), m_rawPanel(new RawTextPanel),
      m_longTextPanel(new RawTextPanel), m_noticeSlot(makeSlot()), m_actionBarSlot(makeSlot()),
      m_failureCard(new FailureCard(m_sources, entryID)), m_waitingCard(new WaitingCard(m_sources, entryID)),
      m_conflictCard(new ConflictCopyCard(m_sources, entryID)),
      m_progress(new PipelineProgressView(m_sources, entryID, *m_state)),
      m_notice(new ActionNoticeCard(m_sources.feedback, entryID)),
      m_actionBar(new EntryActionBar(m_sources, entryID)), m_undoChip(new RerunUndoChip(m_sources, entryID))
{
    m_header = new EntryHeaderView(m_sources, entryID, *m_state, EntryCard::leadingMargin);
    m_stateCardSlot->layout()->addWidget(m_failureCard);
    m_stateCardSlot->layout()->addWidget(m_waitingCard);
    m_stateCardSlot->layout()->addWidget(m_conflictCard);
    // The spacing counts only between cards that show, so a single visible card gets no extra gap.
    static_cast<QVBoxLayout*>(m_stateCardSlot->layout())->setSpacing(stateCardGap);
    m_processingSlot->layout()->addWidget(m_progress);
    m_noticeSlot->layout()->addWidget(m_notice);
    m_actionBarSlot->layout()->addWidget(m_actionBar);
    // The undo chip sits in the header's top row, but the page refreshes it and fades its slot.
    m_header->undoChipSlot()->layout()->addWidget(m_undoChip);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_content);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(pagePadding, pageVerticalPadding, pagePadding, pageVerticalPadding);
    column->setSpacing(pageSpacing);
    // The card's shadow reaches into the padding and the gaps around it: the
    // layout gives the card, the notice and the bar their full widths, each
    // centred in the column.
    column->addWidget(m_card, 1);
    // The card takes the spare height through its stretch of 1; the notice and the bar keep their
    // own height and get the card's maximum width as their limit.
    for (QWidget* slot : {m_noticeSlot, m_actionBarSlot}) {
        slot->setMaximumWidth(int(EntryCard::maximumWidth));
    }
    column->addWidget(m_noticeSlot);
    column->addWidget(m_actionBarSlot);
    m_noticeFade = new LeavingSection(m_noticeSlot, noticeFadeSeconds, QEasingCurve::OutCubic);
    m_undoChipFade = new LeavingSection(m_header->undoChipSlot(), Motion::chipFade, QEasingCurve::InOutQuad);

    // The header spans the card's margin (the finish star sits there); the
    // other rows start after it.
    auto* rows = new QVBoxLayout(m_card);
    rows->setContentsMargins(0, EntryCard::verticalPadding, EntryCard::trailingPadding,
                             EntryCard::verticalPadding);
    rows->setSpacing(0);
    rows->addWidget(m_header);
    auto* lower = new QVBoxLayout;
    lower->setContentsMargins(EntryCard::leadingMargin, 0, 0, 0);
    lower->setSpacing(0);
    lower->addSpacing(0);
    // The gap above the state cards is a margin inside their slot, so it goes away together with
    // the slot when no card shows.
    m_stateCardSlot->layout()->setContentsMargins(0, stateCardGap, 0, 0);
    lower->addWidget(m_stateCardSlot);
    lower->addSpacing(regionGap);
    lower->addWidget(m_region, 1);
    rows->addLayout(lower, 1);

    QVBoxLayout* details = m_region->detailsColumn();
    details->addWidget(m_tagsRow);
    details->addWidget(m_audioCardSlot);
    details->addWidget(m_photoStripSlot);
    details->addWidget(m_summary);
    // The body area holds the progress view, the raw text, the read-only long text and, once
    // refreshBody() creates it, the editor. refreshBody() lets just one of the four show at a
    // time.
    auto* body = static_cast<QVBoxLayout*>(m_region->bodyArea()->layout());
    body->addWidget(m_processingSlot);
    body->addWidget(m_rawPanel);
    m_rawPanel->hide();
    body->addWidget(m_longTextPanel);
    m_longTextPanel->hide();

    // The mascots are children of the card without a layout, so they have to be moved whenever the
    // card or the state cards' slot changes its place or size.
    m_card->installEventFilter(this);
    m_stateCardSlot->installEventFilter(this);
    m_mascotMotion.setDuration(mascotMotionMilliseconds);
    connect(&m_mascotMotion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { moveCornerMascot(value.toDouble()); });
    // The same animation runs the way in and the way out; the leaving flag tells which one ended.
    // Only the way out deletes the mascot.
    connect(&m_mascotMotion, &QVariantAnimation::finished, this, [this] {
        if (m_mascotLeaving) {
            delete m_cornerMascot;
            m_cornerMascot = nullptr;
            m_mascotLeaving = false;
        }
    });

    // With an interval of 0 the timer fires once control is back in the event loop, so a burst of
    // signals before that ends in one refresh.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &EntryPageView::refresh);
    connect(&m_sources.entries, &EntryList::entriesChanged, this, &EntryPageView::scheduleRefresh);
    m_sources.actions.followBodyFontSize(this, [this] { scheduleRefresh(); });
    connect(&m_sources.feedback, &EntryFeedback::rerunUndoChanged, this, &EntryPageView::scheduleRefresh);
    connect(&m_sources.feedback, &EntryFeedback::actionNoticeChanged, this, &EntryPageView::scheduleRefresh);
    connect(&m_sources.settings, &AppSettings::visibleCompanionChanged, this,
            &EntryPageView::scheduleRefresh);
    connect(&m_sources.settings, &AppSettings::decorationInEffectChanged, this,
            &EntryPageView::scheduleRefresh);
    connect(m_state, &EntryPageState::changed, this, &EntryPageView::scheduleRefresh);
    // A sync may keep a conflict copy without changing the entry itself.
    connect(&m_sources.sync, &SyncCoordinator::isSyncingChanged, this, &EntryPageView::scheduleRefresh);
    // The photo strip's slot shows while the strip has something to show.
    for (auto changed : {&AttachmentsController::dropTargetIDChanged, &AttachmentsController::addingChanged,
                         &AttachmentsController::noticeChanged}) {
        connect(&m_sources.attachments, changed, this, &EntryPageView::scheduleRefresh);
    }
    connect(&m_sources.feedback, &EntryFeedback::entryFindRequestChanged, this,
            &EntryPageView::findRequested);
    // An empty id stands for any entry, so the page writes its edits then too. This must happen
    // within the call, as the model goes on to read the stored text right after it.
    m_sources.actions.followEditsDue(this, [this](const QString& id) {
        if (id.isEmpty() || id == m_entryID) {
            flushEditors();
        }
    });
    // This first pass runs before m_seenEntry is set, so the notice, the undo chip and the mascot
    // appear without a motion.
    refresh();
}

// Both calls need the sections and the sources, which still exist in the destructor's body; the
// child widgets are deleted only later, by the base class.
EntryPageView::~EntryPageView()
{
    cancelCelebration();
    flushEditors();
}

BodyEditor* EntryPageView::bodyEditor() const
{
    return m_editor;
}

GlimmView* EntryPageView::cornerMascot() const
{
    return m_cornerMascot;
}

QWidget* EntryPageView::undoChipSlot() const
{
    return m_header->undoChipSlot();
}

// The word count must be above the limit, not equal to it; a busy entry shows no summary even when
// it has one stored.
bool EntryPageView::showsSummary(const Entry& entry, qsizetype wordCount)
{
    return entry.summary && !entry.summary->isEmpty() && !EntryStatus::isBusy(entry) &&
           wordCount > summaryWordsAbove;
}

// The row is left out only for a busy entry without tags; otherwise it stays, so that a first tag
// can be added.
bool EntryPageView::showsTagsRow(const Entry& entry)
{
    return !entry.tags.isEmpty() || !EntryStatus::isBusy(entry);
}

// Being busy comes before celebrating: an entry run again during its celebration shows the writing
// mascot at once.
std::optional<GlimmState> EntryPageView::cornerMascotState(const Entry& entry, bool celebrating)
{
    if (EntryStatus::isBusy(entry)) {
        return GlimmState::writing;
    }
    if (celebrating) {
        return GlimmState::done;
    }
    return std::nullopt;
}

// Only the state, the character and the decoration vary; the rest is the fixed look of the corner
// mascot. failureMascotInputs() starts from these values, so a change here reaches the failure
// mascot too, except for its anchor and drift.
GlimmView::Inputs EntryPageView::cornerMascotInputs(GlimmState state, GlimmCharacter character,
                                                    DecorationLevel decoration)
{
    GlimmView::Inputs inputs;
    inputs.state = state;
    inputs.level = 0;
    inputs.anchor = QPointF(0.5, 46.0 / 150);
    inputs.orbitCenter = QPointF(0, 0);
    inputs.orbitRadius = QSizeF(110, 20);
    inputs.writingDrift = 64;
    inputs.scale = 1.4;
    inputs.glow = true;
    inputs.compact = false;
    inputs.character = character;
    inputs.still = false;
    inputs.decoration = decoration;
    return inputs;
}

GlimmView::Inputs EntryPageView::failureMascotInputs(GlimmCharacter character, DecorationLevel decoration)
{
    GlimmView::Inputs inputs = cornerMascotInputs(GlimmState::error, character, decoration);
    inputs.anchor = QPointF(0.5, 0.55);
    inputs.writingDrift = 70;
    return inputs;
}

// The order matters. The text cache comes first because the sections read the word count and the
// text from it, and reactToStage() comes before them because it may change which text shows and
// whether the celebration runs. The failure mascot comes after refreshSections(), as it depends on
// the visibility of the state cards' slot. m_seenEntry is set last, so that the whole first pass
// still counts as the opening of the page.
void EntryPageView::refresh()
{
    // This pass covers whatever a waiting refresh would have shown, so the waiting one is dropped.
    m_refresh.stop();
    const std::optional<Entry> entry = m_sources.entries.entry(m_entryID);
    m_empty = !entry.has_value();
    m_content->setVisible(!m_empty);
    if (m_empty) {
        cancelCelebration();
        return;
    }
    m_state->textCache().update(*entry);
    reactToStage(*entry);
    const bool processing = EntryStatus::isBusy(*entry);
    const double bodySize = EntryFonts::bodySize(BodyFontSize::stored());
    refreshSections(*entry, processing);
    refreshDetails(*entry, processing, bodySize);
    refreshBody(*entry, processing, bodySize);
    refreshCornerMascot(*entry);
    refreshFailureMascot(*entry);
    m_seenEntry = true;
}

// Writes the three things a user may have typed but not yet stored: the title, a tag and the body.
// The body has an editor only while neither the progress view nor a read-only text takes its
// place.
void EntryPageView::flushEditors()
{
    m_header->commitTitle();
    m_tagsRow->commitTypedTag();
    if (m_editor) {
        m_editor->flush();
    }
}

// The one player follows the page on screen: a page loads its entry's
// recording when it appears (loading the same file again changes nothing).
void EntryPageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The refresh in the constructor ran before the page was visible and so loaded nothing; the
    // recording is loaded here. For a typed entry the player is left as it is.
    if (const std::optional<Entry> entry = m_sources.entries.entry(m_entryID); entry && !entry->isTyped()) {
        m_sources.player.load(m_sources.actions.audioURL(*entry));
    }
}

void EntryPageView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    flushEditors();
    cancelCelebration();
    // The player is shared and not owned by the page, so without this a recording would play on
    // after its page is gone from the screen.
    m_sources.player.pause();
}

void EntryPageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeMascots();
}

bool EntryPageView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_card || watched == m_stateCardSlot) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeMascots();
    }
    // The filter only watches: the event still reaches the card or the slot.
    return QWidget::eventFilter(watched, event);
}

// Acts on a change of stage, not on the stage itself. The first call only records the stage, so
// opening an entry that is already done starts no celebration, while going from failed to done
// does. A change to any other stage, such as done to failed, returns the page from the raw to the
// tidied text.
void EntryPageView::reactToStage(const Entry& entry)
{
    const PipelineStage stage = entry.pipeline.stage;
    if (m_lastStage && *m_lastStage != stage) {
        if (stage == PipelineStage::done) {
            celebrate();
        } else {
            m_state->setShowOriginal(false);
        }
    }
    m_lastStage = stage;
}

void EntryPageView::celebrate()
{
    // An earlier wake is cancelled first; otherwise it would end the new celebration too soon.
    cancelCelebration();
    m_state->setCelebrating(true);
    const QPointer<EntryPageView> self(this);
    // The QPointer becomes null when the page is deleted, and the wake then does nothing. The
    // stored wake is cleared before the celebration ends, because it has already fired and must
    // not be cancelled later.
    m_celebrationWake = m_sources.clock.scheduleWake(celebrationSeconds, [self] {
        if (self) {
            self->m_celebrationWake.reset();
            self->endCelebration();
        }
    });
}

void EntryPageView::cancelCelebration()
{
    if (m_celebrationWake) {
        m_sources.clock.cancelWake(*m_celebrationWake);
        m_celebrationWake.reset();
    }
}

void EntryPageView::endCelebration()
{
    m_state->setCelebrating(false);
    // Refreshes at once, so the mascot starts to leave now; this also drops the refresh that the
    // state's signal may have scheduled.
    refresh();
}

void EntryPageView::refreshSections(const Entry& entry, bool processing)
{
    // A failed entry shows why; an entry held for sign-in says it waits.
    const bool failed = entry.pipeline.stage == PipelineStage::failed;
    // A failure takes precedence, so the failure card and the waiting card never show together.
    // The conflict card is independent and may stand below either of them, or alone.
    const bool waiting = !failed && FailureText::waiting(entry).has_value();
    if (failed) {
        m_failureCard->refresh();
    } else if (waiting) {
        m_waitingCard->refresh();
    }
    // Refreshed even while hidden, since hasCopies() is what decides whether it shows.
    m_conflictCard->refresh();
    const bool conflicts = m_conflictCard->hasCopies();
    m_failureCard->setVisible(failed);
    m_waitingCard->setVisible(waiting);
    m_conflictCard->setVisible(conflicts);
    m_stateCardSlot->setVisible(failed || waiting || conflicts);
    if (processing) {
        m_progress->refresh();
    }
    // What shows when the page opens is simply there; later changes fade.
    m_notice->refresh();
    // The second argument asks for the fade; it is false during the first pass.
    m_noticeFade->setShown(m_notice->hasNotice(), m_seenEntry);
    m_actionBarSlot->setVisible(isFilled(m_actionBarSlot));
    m_undoChip->refresh();
    m_undoChipFade->setShown(m_undoChip->offered(), m_seenEntry);
}

void EntryPageView::refreshDetails(const Entry& entry, bool processing, double bodySize)
{
    m_tagsRow->setVisible(showsTagsRow(entry));
    // This may put the card into its slot, so it has to run before the slot is checked for
    // content.
    refreshAudioCard(entry);
    m_audioCardSlot->setVisible(!entry.isTyped() && isFilled(m_audioCardSlot));
    m_photoStripSlot->setVisible(isFilled(m_photoStripSlot) && m_sources.attachments.showsStrip(entry));
    const bool summary = showsSummary(entry, m_state->textCache().wordCount());
    if (summary) {
        m_summary->setInputs(*entry.summary, bodySize);
    }
    m_summary->setVisible(summary);
    // The region is without details only for a typed, busy entry with no tags and no photo strip.
    // isVisibleTo() is used because isVisible() would be false for as long as the page itself is
    // not on screen.
    m_region->setHasDetails(!entry.isTyped() || !entry.tags.isEmpty() || !processing || summary ||
                            m_photoStripSlot->isVisibleTo(m_region));
}

// A voice entry always has the card, unavailable without a usable file; a
// new recording (sync, re-import) is loaded while the page is on screen.
void EntryPageView::refreshAudioCard(const Entry& entry)
{
    if (entry.isTyped()) {
        return;
    }
    const std::optional<QString> url = m_sources.actions.audioURL(entry);
    const std::optional<QString> fileName =
        entry.audio ? std::optional<QString>(entry.audio->fileName) : std::nullopt;
    // The card is made once, at the first refresh of a voice entry, and only updated after that.
    if (m_audioCard == nullptr) {
        m_audioCard = new AudioPlayerCard(m_sources.player, url.has_value(), fileName);
        m_audioCardSlot->layout()->addWidget(m_audioCard);
    } else {
        m_audioCard->setAvailable(url.has_value());
        m_audioCard->setFileName(fileName);
    }
    if (isVisible()) {
        m_sources.player.load(url);
    }
}

void EntryPageView::refreshBody(const Entry& entry, bool processing, double bodySize)
{
    // The raw text shows only for a done entry whose tidied text differs from it. In other cases
    // the switch has no effect here and the usual text shows.
    const bool raw = !processing && m_state->showOriginal() && entry.pipeline.stage == PipelineStage::done &&
                     m_state->textCache().tidyDiffersFromRaw();
    m_processingSlot->setVisible(processing);
    if (raw) {
        m_rawPanel->setInputs(entry.transcript.raw, bodySize, entry.isTyped());
    }
    m_rawPanel->setVisible(raw);
    // A text the editor would take seconds to lay out is shown read-only;
    // the stored text stays as it is.
    const bool tooLong = !processing && !raw && !m_state->textCache().fitsLayout();
    const QString& text = m_state->textCache().text();
    if (tooLong) {
        m_longTextPanel->setLongText(text, bodySize);
    }
    m_longTextPanel->setVisible(tooLong);
    // The editor is removed, not hidden, whenever something else takes its place; its unsaved text
    // is written on the way.
    if (processing || raw || tooLong) {
        removeEditor();
        return;
    }
    // An existing editor is kept from one refresh to the next and is only handed the current text
    // and size.
    if (m_editor) {
        m_editor->setText(text);
        m_editor->setFontSize(bodySize);
        return;
    }
    m_editor = new BodyEditor(m_sources, m_entryID, text, bodySize);
    connect(m_editor, &BodyEditor::conflictCopyKept, this, &EntryPageView::scheduleRefresh);
    static_cast<QVBoxLayout*>(m_region->bodyArea()->layout())->addWidget(m_editor);
}

void EntryPageView::removeEditor()
{
    if (!m_editor) {
        return;
    }
    BodyEditor* editor = m_editor;
    // The pointer is cleared before the flush: should saving lead back to flushEditors(), it finds
    // no editor and does not flush this one again. The flush comes before the delete, or the last
    // edits would be lost.
    m_editor = nullptr;
    editor->flush();
    editor->hide();
    delete editor;
}

// There are three cases: a mascot no longer wanted starts its way out, one already standing only
// gets new inputs, and otherwise a new one is created. Hiding the companion in the settings counts
// as no longer wanted, whatever the entry's stage.
void EntryPageView::refreshCornerMascot(const Entry& entry)
{
    const std::optional<GlimmCharacter> companion = m_sources.settings.visibleCompanion();
    const std::optional<GlimmState> state = cornerMascotState(entry, m_state->celebrating());
    const bool reduce = StyleEnvironment::reducesMotion();
    if (!state || !companion) {
        if (m_cornerMascot != nullptr && !m_mascotLeaving) {
            // Set before the animation starts, because both the moves and the end of the animation
            // read it; with a duration of 0 the end comes at once. The check above also keeps
            // later refreshes from starting the way out again.
            m_mascotLeaving = true;
            // The end of a celebration eases out; with reduce motion it
            // simply ends.
            const bool instant = reduce && entry.pipeline.stage == PipelineStage::done;
            m_mascotMotion.stop();
            m_mascotMotion.setEasingCurve(
                entry.pipeline.stage == PipelineStage::done ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
            m_mascotMotion.setStartValue(0.0);
            m_mascotMotion.setEndValue(1.0);
            m_mascotMotion.setDuration(instant ? 0 : mascotMotionMilliseconds);
            m_mascotMotion.start();
        }
        return;
    }
    const GlimmView::Inputs inputs =
        cornerMascotInputs(*state, *companion, m_sources.settings.decorationInEffect());
    if (m_cornerMascot != nullptr && !m_mascotLeaving) {
        m_cornerMascot->setInputs(inputs);
        return;
    }
    // A mascot may still be on its way out here. Its motion is stopped and the flag cleared, so
    // that the end of the next motion does not delete the new mascot.
    m_mascotMotion.stop();
    m_mascotLeaving = false;
    delete m_cornerMascot;
    m_cornerMascot = new FadingGlimmView(inputs, m_sources.clock.shared_from_this(), m_card);
    m_cornerMascot->resize(cornerMascotSize);
    m_cornerMascot->show();
    m_cornerMascot->raise();
    // A mascot already there when the page opens does not come in.
    if (m_seenEntry && isVisible()) {
        m_mascotMotion.setEasingCurve(QEasingCurve::OutCubic);
        // Set again on each way in, as an instant exit may have left the duration at 0.
        m_mascotMotion.setDuration(mascotMotionMilliseconds);
        m_mascotMotion.setStartValue(0.0);
        m_mascotMotion.setEndValue(1.0);
        // Puts the mascot at its starting point, fully transparent, before the first step of the
        // animation.
        moveCornerMascot(0);
        m_mascotMotion.start();
    } else {
        moveCornerMascot(1);
    }
}

void EntryPageView::refreshFailureMascot(const Entry& entry)
{
    const std::optional<GlimmCharacter> companion = m_sources.settings.visibleCompanion();
    // It stands beside the failure card, in the card's margin.
    const bool shows =
        entry.pipeline.stage == PipelineStage::failed && companion && m_stateCardSlot->isVisibleTo(m_card);
    // A hidden companion removes the mascot as well, even though the failure card stays.
    if (!shows) {
        delete m_failureMascot;
        m_failureMascot = nullptr;
        return;
    }
    const GlimmView::Inputs inputs = failureMascotInputs(*companion, m_sources.settings.decorationInEffect());
    if (m_failureMascot == nullptr) {
        m_failureMascot = new GlimmView(inputs, m_sources.clock.shared_from_this(), m_card);
        m_failureMascot->resize(failureMascotSize);
        m_failureMascot->show();
    } else {
        m_failureMascot->setInputs(inputs);
    }
    placeMascots();
}

void EntryPageView::placeMascots()
{
    if (m_cornerMascot != nullptr) {
        const bool moving = m_mascotMotion.state() == QAbstractAnimation::Running;
        // During a motion the mascot keeps its current progress and only follows the card;
        // otherwise it stands at its final place, which is progress 1.
        moveCornerMascot(moving ? m_mascotMotion.currentValue().toDouble() : 1);
    }
    if (m_failureMascot != nullptr) {
        const QRectF card = m_card->cardRect();
        // Beside the failure card, also when a card about conflict copies follows it.
        const QPoint slot = m_failureCard->mapTo(m_card, QPoint(0, m_failureCard->height() / 2));
        // Centres the mascot's frame on the middle of the failure card's height, at the card's
        // left edge.
        m_failureMascot->move(int(card.left()), slot.y() - failureMascotSize.height() / 2);
        m_failureMascot->raise();
    }
}

// Progress runs from 0 to 1 both ways. At 0.25 on the way in, the mascot is 22.5 px right of its
// place and 15 px above it, with opacity 0.25; at 0.25 on the way out, it is 6 px right and 7 px
// above, with opacity 0.75. With reduced motion it keeps its place and only fades.
void EntryPageView::moveCornerMascot(double progress)
{
    if (m_cornerMascot == nullptr) {
        return;
    }
    const bool reduce = StyleEnvironment::reducesMotion();
    QPointF offset;
    double opacity = 1;
    if (m_mascotLeaving) {
        offset = reduce ? QPointF() : mascotExitOffset * progress;
        opacity = 1 - progress;
    } else {
        offset = reduce ? QPointF() : mascotEntryOffset * (1 - progress);
        opacity = progress;
    }
    const QRectF card = m_card->cardRect();
    // The offset's x is -6, so the right edge of the 80 px frame stands 6 px inside the card's
    // edge.
    const QPointF topLeft(card.right() - cornerMascotSize.width() + cornerMascotOffset.x(),
                          card.top() + cornerMascotOffset.y());
    m_cornerMascot->move((topLeft + offset).toPoint());
    m_cornerMascot->setOpacity(opacity);
}

void EntryPageView::findRequested()
{
    const std::optional<EntryFindRequest> request = m_sources.feedback.entryFindRequest();
    // A find for this entry leaves the raw text. The refresh runs directly and not through the
    // timer, so the body has already been switched when this returns. Requests for other entries
    // are ignored.
    if (request && request->id == m_entryID && m_state->showOriginal()) {
        m_state->setShowOriginal(false);
        refresh();
    }
}

} // namespace jg
