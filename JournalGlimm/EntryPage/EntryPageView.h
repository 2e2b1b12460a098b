#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/EntryPage/EntryPageSources.h"
#include "JournalGlimm/Mascot/GlimmView.h"

#include <optional>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace jg {

class ActionNoticeCard;
class AudioPlayerCard;
class BodyEditor;
class ConflictCopyCard;
class EntryActionBar;
class EntryCard;
class EntryDetailsRegion;
class EntryHeaderView;
class EntryPageState;
class FadingGlimmView;
class FailureCard;
class LeavingSection;
class PipelineProgressView;
class RawTextPanel;
class RerunUndoChip;
class SummaryQuote;
class TagsRow;
class WaitingCard;

// The page of one entry in the main window's detail column: a paper card
// with the header, the state cards (a failed or held run, conflict copies
// kept beside the entry), the details (tags, audio, photos,
// summary) and the body (editor, raw text or progress), and below the card
// the notice and the action bar. The companion sits in the card's corner
// while the entry is written and for a short celebration when it is done.
//
// The main window makes a new page whenever another entry is selected, so
// nothing of a page's view state carries over from one entry to the next;
// the page saves its editors before it goes. A deleted entry leaves the
// page empty.
//
// The sections that other features bring are placed in slots, each empty
// and hidden until a section is put in it (a widget added to the slot's
// layout); the page shows a slot whenever it holds something and its place
// applies.
class EntryPageView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int pagePadding = 28;
    static constexpr int pageVerticalPadding = 16;
    static constexpr int pageSpacing = 12;
    static constexpr int stateCardGap = 12;
    static constexpr int regionGap = 16;
    static constexpr int summaryWordsAbove = 120;
    static constexpr double celebrationSeconds = 2.6;
    static constexpr QSize cornerMascotSize{80, 150};
    static constexpr QPoint cornerMascotOffset{-6, 6};
    static constexpr QSize failureMascotSize{64, 84};
    static constexpr int mascotMotionMilliseconds = 500;
    static constexpr double noticeFadeSeconds = 0.2;

    EntryPageView(EntryPageSources sources, const QString& entryID, QWidget* parent = nullptr);
    // Saves the editors first.
    ~EntryPageView() override;

    const QString& entryID() const { return m_entryID; }

    // Re-reads the entry and everything the page shows of the model.
    void refresh();
    // Writes what the title field, the body editor and the tag field hold, now.
    void flushEditors();

    // The rules of the page, from the entry and its word count.
    static bool showsSummary(const Entry& entry, qsizetype wordCount);
    static bool showsTagsRow(const Entry& entry);
    static std::optional<GlimmState> cornerMascotState(const Entry& entry, bool celebrating);
    static GlimmView::Inputs cornerMascotInputs(GlimmState state, GlimmCharacter character,
                                                DecorationLevel decoration);
    static GlimmView::Inputs failureMascotInputs(GlimmCharacter character, DecorationLevel decoration);

    // The slots (see above).
    QWidget* stateCardSlot() const { return m_stateCardSlot; }
    QWidget* audioCardSlot() const { return m_audioCardSlot; }
    // The playback bar of a voice entry; null for a typed one.
    AudioPlayerCard* audioCard() const { return m_audioCard; }
    QWidget* photoStripSlot() const { return m_photoStripSlot; }
    QWidget* processingSlot() const { return m_processingSlot; }
    QWidget* noticeSlot() const { return m_noticeSlot; }
    QWidget* actionBarSlot() const { return m_actionBarSlot; }
    QWidget* undoChipSlot() const;
    // The sections of this page's states and actions.
    FailureCard* failureCard() const { return m_failureCard; }
    WaitingCard* waitingCard() const { return m_waitingCard; }
    ConflictCopyCard* conflictCopyCard() const { return m_conflictCard; }
    PipelineProgressView* progressView() const { return m_progress; }
    ActionNoticeCard* noticeCard() const { return m_notice; }
    EntryActionBar* actionBar() const { return m_actionBar; }
    RerunUndoChip* undoChip() const { return m_undoChip; }

    // The card, where photos are dropped.
    EntryCard* card() const { return m_card; }

    EntryPageState& state() const { return *m_state; }
    EntryHeaderView* header() const { return m_header; }
    TagsRow* tagsRow() const { return m_tagsRow; }
    SummaryQuote* summaryQuote() const { return m_summary; }
    EntryDetailsRegion* detailsRegion() const { return m_region; }
    // The body shown now: at most one of the three is visible.
    BodyEditor* bodyEditor() const;
    RawTextPanel* rawTextPanel() const { return m_rawPanel; }
    // Shown in place of the editor for a text the editor cannot lay out.
    RawTextPanel* longTextPanel() const { return m_longTextPanel; }
    GlimmView* cornerMascot() const;
    GlimmView* failureMascot() const { return m_failureMascot; }
    bool isEmpty() const { return m_empty; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh() { m_refresh.start(); }
    void reactToStage(const Entry& entry);
    void celebrate();
    void cancelCelebration();
    void endCelebration();
    void refreshDetails(const Entry& entry, bool processing, double bodySize);
    void refreshAudioCard(const Entry& entry);
    void refreshBody(const Entry& entry, bool processing, double bodySize);
    void refreshSections(const Entry& entry, bool processing);
    void removeEditor();
    void refreshCornerMascot(const Entry& entry);
    void refreshFailureMascot(const Entry& entry);
    void placeMascots();
    void moveCornerMascot(double progress);
    void findRequested();

    EntryPageSources m_sources;
    QString m_entryID;
    EntryPageState* m_state;
    QWidget* m_content;
    EntryCard* m_card;
    EntryHeaderView* m_header;
    QWidget* m_stateCardSlot;
    EntryDetailsRegion* m_region;
    TagsRow* m_tagsRow;
    QWidget* m_audioCardSlot;
    AudioPlayerCard* m_audioCard = nullptr;
    QWidget* m_photoStripSlot;
    SummaryQuote* m_summary;
    QWidget* m_processingSlot;
    RawTextPanel* m_rawPanel;
    RawTextPanel* m_longTextPanel;
    QPointer<BodyEditor> m_editor;
    QWidget* m_noticeSlot;
    QWidget* m_actionBarSlot;
    FailureCard* m_failureCard;
    WaitingCard* m_waitingCard;
    ConflictCopyCard* m_conflictCard;
    PipelineProgressView* m_progress;
    ActionNoticeCard* m_notice;
    EntryActionBar* m_actionBar;
    RerunUndoChip* m_undoChip;
    LeavingSection* m_noticeFade;
    LeavingSection* m_undoChipFade;
    bool m_empty = false;
    // Whether a refresh has shown the entry: what is there at first shows
    // without coming in.
    bool m_seenEntry = false;
    std::optional<PipelineStage> m_lastStage;
    std::optional<quint64> m_celebrationWake;

    // The corner mascot comes in and goes out with an offset and a fade
    // (a fade only with reduce motion); `m_mascotLeaving` while it goes.
    FadingGlimmView* m_cornerMascot = nullptr;
    QVariantAnimation m_mascotMotion;
    bool m_mascotLeaving = false;
    GlimmView* m_failureMascot = nullptr;
    QTimer m_refresh;
};

} // namespace jg
