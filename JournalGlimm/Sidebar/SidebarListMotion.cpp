/*
 * Animates a QListView whose model swaps one run of rows for another, while the view's layout
 * already holds the final places. The calls have a fixed order: prepare() measures and pictures
 * the old rows while the model still has them, the model changes, then start() measures the new
 * rows and drives the progress from 0 to 1. Each progress value repaints the viewport, where
 * paint() places the rows between the two heights.
 */
#include "JournalGlimm/Sidebar/SidebarListMotion.h"

#include <algorithm>
#include <cmath>
#include <QAbstractItemDelegate>
#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace jg {

SidebarListMotion::SidebarListMotion(QListView& list)
    : QObject(&list), m_list(list), m_progress(new SpringAnimation(this))
{
    m_progress->jumpTo(1);
    connect(m_progress, &QVariantAnimation::valueChanged, this, [this] { m_list.viewport()->update(); });
    connect(m_progress, &QAbstractAnimation::finished, this, [this] {
        m_oldLines = QPixmap();
        m_list.viewport()->update();
    });
}

bool SidebarListMotion::prepare(int head, int removed)
{
    // Ending an earlier motion also drops its picture, so a run that is now out of view cannot be
    // painted with the old one.
    finish();
    const std::optional<int> top = runTop(head);
    if (!top) {
        return false;
    }
    m_head = head;
    m_oldHeight = linesHeight(head, removed);
    const QRect viewport = m_list.viewport()->rect();
    const QRect shown = QRect(0, *top, viewport.width(), int(std::ceil(m_oldHeight))).intersected(viewport);
    if (!shown.isEmpty()) {
        // Painted now, while the model still holds the old lines.
        m_oldLines = m_list.viewport()->grab(shown);
        // A run that begins above the viewport is cut at 0: with its top at -120 the picture
        // starts 120 below that top, and paint() adds this back.
        m_oldLinesOffset = shown.top() - *top;
    }
    return true;
}

void SidebarListMotion::start(int inserted, const SpringCurve& spring)
{
    m_inserted = inserted;
    // The run's head is the one noted by the last prepare() that returned true, so start() must
    // not follow one that returned false.
    m_newHeight = linesHeight(m_head, inserted);
    m_progress->jumpTo(0);
    m_progress->springTo(1, spring);
}

void SidebarListMotion::finish()
{
    if (isMoving()) {
        m_progress->jumpTo(1);
        m_list.viewport()->update();
    }
    m_oldLines = QPixmap();
}

double SidebarListMotion::linesHeight(int first, int count) const
{
    const QAbstractItemModel* model = m_list.model();
    QAbstractItemDelegate* delegate = m_list.itemDelegate();
    const QStyleOptionViewItem option;
    double height = 0;
    for (int row = first; row < first + count; ++row) {
        height += delegate->sizeHint(option, model->index(row, 0)).height();
    }
    return height;
}

std::optional<int> SidebarListMotion::runTop(int head) const
{
    const QAbstractItemModel* model = m_list.model();
    if (model->rowCount() == 0) {
        return 0;
    }
    // The first line's top is where the list begins, scrolled or not.
    const QRect above = m_list.visualRect(model->index(std::max(0, head - 1), 0));
    if (!above.isValid()) {
        return std::nullopt;
    }
    // QRect's bottom is its last pixel row: a line at 40 that is 28 high ends at 67, so the run
    // begins at 68. The line above outlasts the swap, so this holds before and after it.
    return head == 0 ? above.top() : above.bottom() + 1;
}

bool SidebarListMotion::paint(QPainter& painter, const PaintLine& paintLine) const
{
    const std::optional<int> top = runTop(m_head);
    if (!top) {
        return false;
    }
    const QAbstractItemModel* model = m_list.model();
    const int rows = model->rowCount();
    const QRect area = m_list.viewport()->rect();
    const double moved = progress();
    // From 100 high to 40, halfway gives 70 and a shift of 30; a progress of 1.2 gives 28 and -12.
    // The floor of 0 keeps a vanishing run from ending above its own top.
    const int runBottom =
        *top + int(std::lround(std::max(0.0, m_oldHeight + (m_newHeight - m_oldHeight) * moved)));
    // The lines below the run stand this far from their resting place.
    const int shift = runBottom - *top - int(std::lround(m_newHeight));

    // Lines above the run are where they rest.
    const QModelIndex firstShown = m_list.indexAt(QPoint(0, 0));
    for (int row = firstShown.isValid() ? firstShown.row() : 0; row < m_head; ++row) {
        const QRect rect = m_list.visualRect(model->index(row, 0));
        if (rect.top() > area.bottom()) {
            break;
        }
        paintLine(painter, model->index(row, 0), rect);
    }

    // The run: the new lines show through the old ones as it grows or
    // shrinks to its new height.
    const QRect run = QRect(0, *top, area.width(), runBottom - *top).intersected(area);
    if (!run.isEmpty()) {
        const double appeared = std::clamp(moved, 0.0, 1.0);
        painter.save();
        // The new lines are painted at their final places, so without the clip a growing run would
        // cover the lines below it.
        painter.setClipRect(run);
        if (!m_oldLines.isNull()) {
            painter.setOpacity(1 - appeared);
            painter.drawPixmap(QPoint(0, *top + m_oldLinesOffset), m_oldLines);
        }
        painter.setOpacity(appeared);
        const QModelIndex atTop = m_list.indexAt(QPoint(0, run.top()));
        int row = atTop.isValid() ? std::max(m_head, atTop.row()) : m_head;
        for (; row < m_head + m_inserted; ++row) {
            const QRect rect = m_list.visualRect(model->index(row, 0));
            if (!rect.isValid() || rect.top() > run.bottom()) {
                break;
            }
            paintLine(painter, model->index(row, 0), rect);
        }
        painter.restore();
    }

    // Lines below the run follow its bottom edge.
    const QModelIndex belowTop = m_list.indexAt(QPoint(0, std::max(runBottom, 0) - shift));
    int row = m_head + m_inserted;
    // Taking off the shift turned a painted position into a laid-out one, so the loop can skip
    // lines painted above the viewport, but never starts inside the run.
    if (belowTop.isValid()) {
        row = std::max(row, belowTop.row());
    }
    for (; row < rows; ++row) {
        const QRect rect = m_list.visualRect(model->index(row, 0)).translated(0, shift);
        if (!rect.isValid() || rect.top() > area.bottom()) {
            break;
        }
        if (rect.bottom() >= area.top()) {
            paintLine(painter, model->index(row, 0), rect);
        }
    }
    return true;
}

} // namespace jg
