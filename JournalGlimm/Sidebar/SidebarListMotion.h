#pragma once

#include "JournalGlimm/Style/SpringAnimation.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QPixmap>

class QListView;
class QModelIndex;
class QPainter;
class QRect;

namespace jg {

// Moves the sidebar list's lines into their new places after the list
// replaced a run of them: the lines below the run slide to their new height,
// the new lines grow in and fade in where the run was, and the old ones fade
// out and collapse. The list's layout is final at once (clicks, scrolling
// and screen readers see the new lines); only the painting follows the
// spring, so a change that comes mid-way starts from the end of this one.
class SidebarListMotion final : public QObject {
    Q_OBJECT

public:
    // Paints one line of the list at `rect`, in viewport coordinates.
    using PaintLine = std::function<void(QPainter& painter, const QModelIndex& index, const QRect& rect)>;

    explicit SidebarListMotion(QListView& list);

    // Before the list's model replaces `removed` lines from row `head`:
    // notes how high they stand and keeps a picture of what shows of them.
    // False when the lines are not laid out, which leaves the change without
    // motion.
    bool prepare(int head, int removed);
    // After the model put `inserted` lines in their place: the run moves
    // from its old height to its new one with `spring`.
    void start(int inserted, const SpringCurve& spring);
    // Jumps to the end of the motion under way.
    void finish();

    // Also while a test or a render holds it paused part-way.
    bool isMoving() const { return m_progress->state() != QAbstractAnimation::Stopped; }
    // How far the motion has come: 0 at its start, 1 at its end.
    double progress() const { return m_progress->value(); }

    // Paints the viewport's lines where they stand in this frame; false
    // when the lines around the run are not laid out yet, for the list to
    // paint them where they rest.
    bool paint(QPainter& painter, const PaintLine& paintLine) const;

private:
    // The total height of `count` lines from row `first`, as the delegate
    // sizes them.
    double linesHeight(int first, int count) const;
    // Where the run begins, in viewport coordinates; none when the line
    // above it is not laid out.
    std::optional<int> runTop(int head) const;

    QListView& m_list;
    SpringAnimation* m_progress;
    int m_head = 0;
    int m_inserted = 0;
    double m_oldHeight = 0;
    double m_newHeight = 0;
    // What showed of the old lines, and how far below the run's top it
    // began.
    QPixmap m_oldLines;
    int m_oldLinesOffset = 0;
};

} // namespace jg
