#pragma once

#include "JournalGlimm/Sidebar/EntryRowDelegate.h"
#include "JournalGlimm/Sidebar/SidebarActions.h"
#include "JournalGlimm/Sidebar/SidebarListModel.h"
#include "JournalGlimm/Style/SpringAnimation.h"

#include <optional>
#include <QElapsedTimer>
#include <QListView>
#include <QTimer>

class QMenu;

namespace jg {

class EntryList;
class ModelClock;
class SidebarListMotion;
class SidebarState;

// The sidebar's list of months, days and entries, drawn from what the model
// published. Its selection mirrors the model's selected entry; a click on an
// entry or Up and Down select through the model, a click on a month header
// opens or closes that month, and Delete asks the model to delete the
// selected entry. The list never scrolls on its own, except to keep an entry
// chosen with the keyboard in view.
class SidebarList final : public QListView {
    Q_OBJECT

public:
    // One pulse of an unfinished entry's dot, and the frame rate it is drawn at.
    static constexpr int pulsePeriodMilliseconds = 1200;
    static constexpr int pulseFrameMilliseconds = 50;
    SidebarList(EntryList& entries, SidebarState& sidebar, ModelClock& clock, SidebarActions actions,
                QWidget* parent = nullptr);

    SidebarListModel& items() { return m_items; }
    EntryRowDelegate& rowDelegate() { return m_delegate; }
    // The lines moving into place after a change.
    SidebarListMotion& motion() const { return *m_motion; }
    bool isPulsing() const { return m_pulse.isActive(); }

    // Reads the sections, the filter state, the stored months and the
    // remote-first ids again and applies them to the list, then the selection.
    // Lines move into place when the change asked for motion: the entry
    // list's spring after a re-listing of a few entries, the sidebar's after
    // a month opened or closed or the filter changed.
    void refresh();
    // Asks for a refresh after the events already waiting, so that several
    // changes published together are drawn once.
    void scheduleRefresh();

    // Opens a closed month, closes an open one; while the list is filtered
    // every month shows open, so a click stores it closed for later.
    void toggleMonth(const QDateTime& month);
    // Whether the month shows open now, by the model's state (the drawn
    // lines follow at the next refresh).
    bool showsMonthOpen(const QDateTime& month) const;
    // What a click on the line does: a month opens or closes, an entry is
    // selected, a day does nothing.
    void pressLine(int row);

    // The row's actions: copying, showing in the file manager, re-running the
    // AI steps, deleting. The caller owns the menu.
    QMenu* contextMenu(const RowModel& row, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The model decides what is selected; the view's own navigation only
    // moves its current line.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    // Selects the model's entry in the list, or nothing when it is not
    // listed; never writes the model.
    void showSelection();
    // A selection of an entry in a month the user closed opens that month.
    void openSelectedMonth();
    // Answers a reveal request: once the selected entry is listed, its month
    // open, the list scrolls its row into view.
    void revealSelection();
    // Opens the month of the selected entry, whether closed by the user or
    // by default; false when that entry is not known yet.
    bool openMonthOfSelection();
    void announceMonthState(const QDateTime& month);
    // Moves to the next (+1) or previous (-1) entry row, past headers.
    void selectNeighbour(int step);
    // The first and last rows on screen, partly shown ones included; none
    // (last before first) while no line is laid out.
    std::pair<int, int> visibleRows() const;
    // Runs the pulse timer while an unfinished entry's dot is visible and
    // motion is allowed.
    void updatePulse();
    void pulseTick();
    // Paints the lines as they stand in a motion's frame; false when the
    // motion cannot place them.
    bool paintMovingLines();

    EntryList& m_entries;
    SidebarState& m_sidebar;
    ModelClock& m_clock;
    SidebarActions m_actions;
    SidebarListModel m_items;
    EntryRowDelegate m_delegate;
    QTimer m_pulse;
    QElapsedTimer m_pulseClock;
    SidebarListMotion* m_motion;
    SpringAnimation* m_chevronTurn;
    QDateTime m_turningMonth;
    // The spring the next refresh moves its lines with, and whether the
    // filter changed since the last publication.
    std::optional<SpringCurve> m_nextSpring;
    bool m_filterChanged = false;
    bool m_refreshQueued = false;
    // A reveal was asked for and the selected row has not been shown yet.
    bool m_revealPending = false;
};

} // namespace jg
