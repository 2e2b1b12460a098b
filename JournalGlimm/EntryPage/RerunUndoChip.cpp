/*
 * Turns the model's pending undo into a chip with a countdown and passes a click on to the model's
 * actions. The model offers at most one undo at a time, so refresh and offered each read it anew
 * and check that it belongs to this entry. A timer refreshes the text while the chip shows, and so
 * does a change of the undo. The chip does not hide itself when the time is up; offered tells its
 * owner whether it should show.
 */
#include "JournalGlimm/EntryPage/RerunUndoChip.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/DeletedUndoChip.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"

#include <QMouseEvent>

namespace jg {

QString RerunUndoChip::label(RerunMode mode)
{
    return L10n::string(mode == RerunMode::tidy ? QStringLiteral("Undo re-tidy")
                                                : QStringLiteral("Undo re-transcribe"));
}

QString RerunUndoChip::chipText(const RerunUndo& undo, const QDateTime& now)
{
    return label(undo.mode) + QStringLiteral(" \u00B7 ") +
           DeletedUndoChip::countdownText(DeletedUndoChip::secondsLeft(undo.expiresAt, now));
}

RerunUndoChip::RerunUndoChip(EntryPageSources sources, QString entryID, QWidget* parent)
    : ChipView(QString(), Tone::violet, false, QStringLiteral("arrow.uturn.backward"), parent),
      m_sources(std::move(sources)), m_entryID(std::move(entryID))
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(L10n::string(QStringLiteral("Put back the title, text and tags from before")));
    m_tick.setInterval(tickMilliseconds);
    connect(&m_tick, &QTimer::timeout, this, &RerunUndoChip::refresh);
    connect(&m_sources.feedback, &EntryFeedback::rerunUndoChanged, this, &RerunUndoChip::refresh);
    connect(this, &RerunUndoChip::clicked, this, [this] { m_sources.actions.undoRerun(); });
    // The base chip was built with an empty text, so it is filled in here, before it is first
    // shown or measured.
    refresh();
}

bool RerunUndoChip::offered() const
{
    const std::optional<RerunUndo>& undo = m_sources.feedback.rerunUndo();
    if (!undo || undo->id != m_entryID) {
        return false;
    }
    // A matching undo is not enough: the entry must still exist and must not be busy.
    const std::optional<Entry> entry = m_sources.entries.entry(m_entryID);
    return entry && !EntryStatus::isBusy(*entry);
}

void RerunUndoChip::refresh()
{
    // Once the model withdraws the undo the chip is about to go: it keeps
    // what it showed last until then.
    const std::optional<RerunUndo>& undo = m_sources.feedback.rerunUndo();
    if (!undo || undo->id != m_entryID) {
        return;
    }
    setText(chipText(*undo, m_sources.clock.now()));
    // Screen readers hear what it does, not the countdown.
    setAccessibleName(label(undo->mode));
}

void RerunUndoChip::mouseReleaseEvent(QMouseEvent* event)
{
    ChipView::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed, even when the pointer has left it.
    // Checking the position lets the user cancel by dragging off the chip before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void RerunUndoChip::showEvent(QShowEvent* event)
{
    ChipView::showEvent(event);
    // The first tick comes a full second after the start, so without this the chip would appear
    // with the countdown from when it was last refreshed.
    refresh();
    m_tick.start();
}

void RerunUndoChip::hideEvent(QHideEvent* event)
{
    ChipView::hideEvent(event);
    m_tick.stop();
}

} // namespace jg
