#pragma once

#include "JournalGlimm/EntryPage/EntryPageSources.h"
#include "JournalGlimm/Model/ModelRecords.h"
#include "JournalGlimm/Style/ChipView.h"

#include <optional>
#include <QDateTime>
#include <QString>
#include <QTimer>

namespace jg {

// The violet chip in the entry header while a finished re-run can be undone:
// "Undo re-tidy · 27s", counting the whole seconds left (a part of a second
// counts as a whole one, never below 0s) once a second on the model's clock.
// A click puts the words from before back.
class RerunUndoChip final : public ChipView {
    Q_OBJECT

public:
    static constexpr int tickMilliseconds = 1000;

    // "Undo re-tidy" or "Undo re-transcribe".
    static QString label(RerunMode mode);
    // The label, " · " and the countdown at `now`.
    static QString chipText(const RerunUndo& undo, const QDateTime& now);

    RerunUndoChip(EntryPageSources sources, QString entryID, QWidget* parent = nullptr);

    // Whether the header shows the chip now: an undo of this entry, which
    // is not being processed again.
    bool offered() const;
    // Re-reads the model's undo and the clock.
    void refresh();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    EntryPageSources m_sources;
    QString m_entryID;
    QTimer m_tick;
};

} // namespace jg
